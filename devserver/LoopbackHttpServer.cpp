#include "devserver/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// How long a connection may stay silent before its first or next request: long enough for any client on
// a loaded machine, and stopping ends the wait anyway.
constexpr int kIdleMillis = 60'000;
// How long one read or write inside a request may stall.
constexpr int kTransferMillis = 30'000;
// A request line longer than this is handed on as it is, for the library to refuse.
constexpr std::size_t kMaxRequestLine = 64 * 1024;

// The connection the calling thread serves (each connection has a thread of its own); -1 on other threads.
thread_local int tServedFd = -1;

// Waits until `fd` is ready for `events`; false on time-out, error or when `stopFd` became readable.
bool waitFor(int fd, short events, int stopFd, int timeoutMillis) {
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    while (true) {
        int n = ::poll(fds, 2, timeoutMillis);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || (fds[1].revents & POLLIN) != 0) {
            return false;
        }
        // A hang-up or error is left for the following recv or send to report.
        return fds[0].revents != 0;
    }
}

void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (result != 0 || address.sin_family != AF_INET) {
        return;
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    ip = text;
    port = ntohs(address.sin_port);
}

// The request target of a request line ("GET /a?b HTTP/1.1" gives "/a?b"); empty when malformed.
std::string targetOf(const std::string& line) {
    auto first = line.find(' ');
    auto last = line.rfind(' ');
    if (first == std::string::npos || last <= first) {
        return {};
    }
    return line.substr(first + 1, last - first - 1);
}

// The library splits the target at every "?" and refuses more than one, though "?" is a valid query
// character: escape the later ones, which the library's query decoding turns back into "?".
std::string escapeQueryQuestionMarks(const std::string& line) {
    auto first = line.find(' ');
    auto last = line.rfind(' ');
    if (first == std::string::npos || last <= first) {
        return line;
    }
    auto mark = line.find('?', first);
    if (mark == std::string::npos || mark > last) {
        return line;
    }
    std::string escaped = line.substr(0, mark + 1);
    for (std::size_t i = mark + 1; i < last; ++i) {
        if (line[i] == '?') {
            escaped += "%3F";
        } else {
            escaped += line[i];
        }
    }
    escaped += line.substr(last);
    return escaped;
}

// One accepted connection as the library's request handling reads and writes it, with a read buffer
// (the library reads the request head a byte at a time) that the request line can be put back into.
class ConnectionStream final : public httplib::Stream {
  public:
    ConnectionStream(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}

    bool is_readable() const override {
        return pos_ < buffer_.size() || waitFor(fd_, POLLIN, stopFd_, kTransferMillis);
    }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, stopFd_, kTransferMillis); }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ == buffer_.size()) {
            ssize_t n = fill(kTransferMillis);
            if (n <= 0) {
                return n;
            }
        }
        std::size_t n = std::min(size, buffer_.size() - pos_);
        std::memcpy(ptr, buffer_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        std::size_t sent = 0;
        while (sent < size) {
            if (!waitFor(fd_, POLLOUT, stopFd_, kTransferMillis)) {
                return -1;
            }
            ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (n <= 0) {
                return -1;
            }
            sent += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

    // Waits up to `timeoutMillis` for the start of a request; false when the connection ends first.
    bool awaitRequest(int timeoutMillis) { return pos_ < buffer_.size() || fill(timeoutMillis) > 0; }

    // Takes the request line (with its line end) out of the stream; false when the connection ended first.
    bool takeLine(std::string& line) {
        line.clear();
        while (line.size() < kMaxRequestLine) {
            if (pos_ == buffer_.size() && fill(kTransferMillis) <= 0) {
                return false;
            }
            auto end = std::find(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_), buffer_.end(), '\n');
            bool complete = end != buffer_.end();
            std::size_t stop =
                complete ? static_cast<std::size_t>(end - buffer_.begin()) + 1 : buffer_.size();
            line.append(buffer_, pos_, stop - pos_);
            pos_ = stop;
            if (complete) {
                break;
            }
        }
        return true;
    }

    void putBack(const std::string& bytes) {
        buffer_ = bytes + buffer_.substr(pos_);
        pos_ = 0;
    }

  private:
    ssize_t fill(int timeoutMillis) {
        buffer_.clear();
        pos_ = 0;
        if (!waitFor(fd_, POLLIN, stopFd_, timeoutMillis)) {
            return -1;
        }
        char chunk[16 * 1024];
        ssize_t n;
        do {
            n = ::recv(fd_, chunk, sizeof(chunk), 0);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            buffer_.assign(chunk, static_cast<std::size_t>(n));
        }
        return n;
    }

    int fd_;
    int stopFd_;
    std::string buffer_;
    std::size_t pos_ = 0;
};

}  // namespace

// Opens the library's request handling to connections accepted here.
class LoopbackHttpServer::Engine : public httplib::Server {
  public:
    using httplib::Server::process_request;

    // Content providers stop early when the library believes its listening socket is closed.
    void setListening(int fd) { svr_sock_ = fd; }
};

struct LoopbackHttpServer::Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> finished{false};
};

LoopbackHttpServer::LoopbackHttpServer() : engine_(std::make_unique<Engine>()) {}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop();
}

httplib::Server& LoopbackHttpServer::routes() {
    return *engine_;
}

int LoopbackHttpServer::start(int port) {
    if (acceptThread_.joinable()) {
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        ::close(fd);
        return -1;
    }
    listenFd_ = fd;
    engine_->setListening(fd);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return ntohs(address.sin_port);
}

void LoopbackHttpServer::stop() {
    if (!acceptThread_.joinable()) {
        return;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stopFd_, &one, sizeof(one));
    acceptThread_.join();
    engine_->setListening(INVALID_SOCKET);
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& connection : connections) {
        connection->thread.join();
    }
    ::close(listenFd_);
    ::close(stopFd_);
    listenFd_ = -1;
    stopFd_ = -1;
}

void LoopbackHttpServer::acceptLoop() {
    while (waitFor(listenFd_, POLLIN, stopFd_, -1)) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: give running connections time to end rather than spin.
                waitFor(stopFd_, POLLIN, stopFd_, 100);
            }
            continue;
        }
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        reapFinished();
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        Connection& added = *connection;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(std::move(connection));
        added.thread = std::thread([this, &added] { serve(added); });
    }
}

void LoopbackHttpServer::reapFinished() {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto next = std::next(it);
            if ((*it)->finished) {
                finished.splice(finished.end(), connections_, it);
            }
            it = next;
        }
    }
    for (auto& connection : finished) {
        connection->thread.join();
    }
}

bool LoopbackHttpServer::clientHasLeft() {
    if (tServedFd < 0) {
        return false;
    }
    pollfd fds{tServedFd, POLLIN | POLLRDHUP, 0};
    if (::poll(&fds, 1, 0) <= 0) {
        return false;
    }
    if ((fds.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        return true;
    }
    // Readable without a hang-up: more bytes of a kept-alive client, or the end of the stream.
    char byte;
    return ::recv(tServedFd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void LoopbackHttpServer::serve(Connection& connection) {
    tServedFd = connection.fd;
    ConnectionStream stream(connection.fd, stopFd_);
    std::string line;
    while (stream.awaitRequest(kIdleMillis) && stream.takeLine(line)) {
        std::string target = targetOf(line);
        stream.putBack(escapeQueryQuestionMarks(line));
        bool closed = false;
        bool kept = engine_->process_request(stream, false, closed, [&target](httplib::Request& request) {
            // Handlers see the target exactly as it was sent.
            if (!target.empty()) {
                request.target = target;
            }
        });
        if (!kept || closed) {
            break;
        }
    }
    tServedFd = -1;
    ::shutdown(connection.fd, SHUT_RDWR);
    ::close(connection.fd);
    connection.finished = true;
}
