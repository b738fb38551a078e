#include "App/QVLocalFileServer.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <httplib.h>

struct QVLocalFileServer::Impl {
    std::string root;
    std::uint16_t port;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
};

QVLocalFileServer::QVLocalFileServer(std::string documentRoot, std::uint16_t port)
    : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(documentRoot);
    impl_->port = port;
}

QVLocalFileServer::~QVLocalFileServer() {
    stop();
}

bool QVLocalFileServer::start() {
    if (isRunning()) {
        return true;
    }
    // A server whose loop has ended (its socket failed) is cleared away before a new one binds the port.
    stop();
    std::error_code ignored;
    std::filesystem::create_directories(impl_->root, ignored);
    auto server = std::make_unique<httplib::Server>();
    // A stop waits until every idle kept-alive connection has timed out, and a stop comes on the main
    // thread when the server no longer answers: players reconnect on loopback at no cost, so idle
    // connections are kept one second rather than the library's five.
    server->set_keep_alive_timeout(1);
    server->set_file_extension_and_mimetype_mapping("m3u8", "application/x-mpegURL");
    server->set_file_extension_and_mimetype_mapping("ts", "video/MP2T");
    if (!server->set_mount_point("/", impl_->root)) {
        return false;
    }
    int bound = impl_->port == 0 ? server->bind_to_any_port("127.0.0.1")
                                 : (server->bind_to_port("127.0.0.1", impl_->port) ? impl_->port : -1);
    if (bound <= 0) {
        return false;
    }
    impl_->port = static_cast<std::uint16_t>(bound);
    auto* raw = server.get();
    impl_->server = std::move(server);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    impl_->thread = std::thread([raw, ended] {
        raw->listen_after_bind();
        *ended = true;
    });
    // A stop that comes before the loop runs would be lost and leave the loop waiting for ever in accept:
    // hand the server out only once it runs.
    while (!raw->is_running() && !*ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return isRunning();
}

void QVLocalFileServer::stop() {
    if (!impl_->server) {
        return;
    }
    impl_->server->stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    impl_->server.reset();
}

bool QVLocalFileServer::isRunning() const {
    // Only a loop that still accepts serves: once it has ended, connections are refused.
    return impl_->server != nullptr && impl_->server->is_running();
}

std::uint16_t QVLocalFileServer::port() const {
    return impl_->port;
}
