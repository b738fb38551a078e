#pragma once
// Ports on 127.0.0.1 for tests that start an outside server or need a port nothing listens on.

namespace testing_support {

// A port the kernel hands out for 127.0.0.1 right now (0 when none could be had); it is free again when
// this returns, so a server started on it a moment later may lose a race and should try another one.
int pickFreePort();

// Whether something accepts a TCP connection on 127.0.0.1:`port`.
bool loopbackAccepts(int port);

// Shuts down this process's listening socket on 127.0.0.1:`port`, as a socket that fails under a server
// does: the server's accept loop ends on its own. Whether such a socket was found.
bool failLoopbackListener(int port);

}  // namespace testing_support
