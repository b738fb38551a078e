#pragma once
// Starts a test's HTTP server on loopback.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include "tests/support/TestSupport.h"

namespace channel_testing {

// Binds `server` to an ephemeral port of 127.0.0.1, serves it on `thread` and waits until it runs;
// the port. Throws when the server does not start, which a test reports as its failure and a benchmark
// as its end: the header serves both, so it cannot lean on gtest's assertions.
inline int serveOnLoopback(httplib::Server& server, std::thread& thread) {
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([&server] { server.listen_after_bind(); });
    if (!testing_support::pollUntil([&server] { return server.is_running(); })) {
        server.stop();
        thread.join();
        throw std::runtime_error("the loopback server on port " + std::to_string(port) + " did not start");
    }
    return port;
}

// Serves a server on an ephemeral port of 127.0.0.1 for as long as it lives. Declared after what the
// server's handlers use, so that they have finished before that goes.
class Serving {
  public:
    explicit Serving(httplib::Server& server) : server_(server) { port_ = serveOnLoopback(server_, thread_); }
    ~Serving() {
        server_.stop();
        thread_.join();
    }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
    int port() const { return port_; }

  private:
    httplib::Server& server_;
    std::thread thread_;
    int port_ = 0;
};

// A folder served under `mount` on 127.0.0.1.
class ServedFolder {
  public:
    ServedFolder(const std::string& mount, const std::filesystem::path& folder) {
        server_.set_mount_point(mount, folder.string());
        serving_ = std::make_unique<Serving>(server_);
    }
    int port() const { return serving_->port(); }

  private:
    httplib::Server server_;
    std::unique_ptr<Serving> serving_;
};

// The status and JSON body a test's service answers with, changed by the test while it serves.
class CannedAnswer {
  public:
    void answer(int code, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = code;
        body_ = text;
    }
    void give(httplib::Response& response) const {
        std::lock_guard<std::mutex> lock(mutex_);
        response.status = status_;
        response.set_content(body_, "application/json");
    }

  private:
    mutable std::mutex mutex_;
    int status_ = 200;
    std::string body_;
};

}  // namespace channel_testing
