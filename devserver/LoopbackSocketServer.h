#pragma once
// A plain TCP server on a 127.0.0.1 port that serves one connection at a time on its own thread: the
// stand-ins for the product's socket services (voice upload, analytics collection) build on it and only
// say what one connection gets.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

class LoopbackSocketServer {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    LoopbackSocketServer() = default;
    ~LoopbackSocketServer();
    LoopbackSocketServer(const LoopbackSocketServer&) = delete;
    LoopbackSocketServer& operator=(const LoopbackSocketServer&) = delete;

    // Starts serving each accepted connection with `serve` (the server closes it afterwards); the bound
    // port, 0 when no socket could be had.
    int start(std::function<void(int fd)> serve, int backlog);
    void stop();

    // Reads exactly `count` more bytes into `into` before the deadline; false on a close, the deadline or a
    // stop.
    bool readAll(int fd, std::string& into, std::size_t count, Deadline deadline) const;

  private:
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
