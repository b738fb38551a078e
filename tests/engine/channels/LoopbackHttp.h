#pragma once
// Starts a test's HTTP server on loopback.

#include <httplib.h>

#include <chrono>
#include <thread>

namespace channel_testing {

// Binds `server` to an ephemeral port of 127.0.0.1, serves it on `thread` and waits until it runs;
// the port.
inline int serveOnLoopback(httplib::Server& server, std::thread& thread) {
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return port;
}

}  // namespace channel_testing
