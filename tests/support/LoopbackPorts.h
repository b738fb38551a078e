#pragma once
// Ports on 127.0.0.1 for tests that start an outside server or need a port nothing listens on.

namespace testing_support {

// A port the kernel hands out for 127.0.0.1 right now (0 when none could be had); it is free again when
// this returns, so a server started on it a moment later may lose a race and should try another one.
int pickFreePort();

// A port on 127.0.0.1 that refuses every connection for as long as this lives: it is bound but never
// listens, so no other test's server can take it in the meantime (as it could a port from pickFreePort).
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// A socket listening on 127.0.0.1 at a port the kernel hands out, with room for `backlog` connections not
// yet accepted; its port goes to `port`. -1 (and `port` 0) when none could be had.
int listenOnLoopback(int backlog, int& port);

// Whether something accepts a TCP connection on 127.0.0.1:`port`.
bool loopbackAccepts(int port);

// Whether process `pid` holds the socket listening on 127.0.0.1:`port`: a server started on a port another
// test's server took in the meantime fails to bind, and until it exits the other one answers for it.
bool listensOn(int pid, int port);

// Shuts down this process's listening socket on 127.0.0.1:`port`, as a socket that fails under a server
// does: the server's accept loop ends on its own. Whether such a socket was found.
bool failLoopbackListener(int port);

}  // namespace testing_support
