#include "engine/transport/http/HttpServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"
#include "engine/transport/http/HttpConnection+Network.h"
#include "engine/transport/http/HttpConnection.h"

#define SERVER_LOG(level, format, ...)                                                            \
    core::common::Log::level("core::tarnel::HttpServer(%d)::[%s]" format, __LINE__, name.c_str(), \
                             ##__VA_ARGS__)

namespace core::tarnel {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct HttpServer::Network {
    explicit Network(asio::io_context& io) : acceptor(io), timer(io), retryTimer(io), roomTimer(io) {}
    tcp::acceptor acceptor;
    asio::steady_timer timer;
    asio::steady_timer retryTimer;
    // At the limit: wakes the accepting when the next connection can give way.
    asio::steady_timer roomTimer;
};

namespace {

int64_t uptime() {
    return core::common::getSystemUptime();
}

// An address text that is not an IP address falls back to loopback: the server answers
// unauthenticated requests and must not appear on other interfaces by accident.
asio::ip::address parseAddress(const std::string& text) {
    boost::system::error_code error;
    auto address = asio::ip::make_address(text, error);
    return error ? asio::ip::address(asio::ip::address_v4::loopback()) : address;
}

}  // namespace

HttpServer::HttpServer(const std::string& serverName, asio::io_context& io, HttpConnectionListener* owner)
    : name(serverName), ioService(&io), listener(owner), network_(std::make_unique<Network>(io)) {}

HttpServer::~HttpServer() {
    guard_.reset();
    // Connections still waiting on the network must not reach back into a destroyed server.
    HttpServer::close();
}

bool HttpServer::open(const std::string& addressText, uint32_t& requestedPort, bool allowBackup,
                      bool reuseAddress) {
    asio::ip::address ip = parseAddress(addressText);
    std::string ipText = ip.to_string();
    boost::system::error_code error;
    auto fail = [&](const char* what) {
        SERVER_LOG(error, "%s %s:%u failed (%u:%s)", what, ipText.c_str(), requestedPort,
                   static_cast<unsigned>(error.value()), error.message().c_str());
        return false;
    };
    if (network_->acceptor.is_open()) {
        error = asio::error::already_open;
        return fail("Open tcp port at address");
    }
    network_->acceptor.open(ip.is_v6() ? tcp::v6() : tcp::v4(), error);
    if (!error)
        network_->acceptor.set_option(asio::socket_base::reuse_address(reuseAddress), error);
    // Accepted connections inherit the keep-alive probes from the listening socket, which spares each
    // of them a system call.
    if (!error)
        network_->acceptor.set_option(asio::socket_base::keep_alive(true), error);
    if (error)
        return fail("Open tcp port at address");
    network_->acceptor.bind(tcp::endpoint(ip, static_cast<uint16_t>(requestedPort)), error);
    if (error) {
        fail("Bind tcp port at address");
        if (requestedPort == 0 || !allowBackup)
            return false;
        requestedPort = backupPort;
        error.clear();
        network_->acceptor.bind(tcp::endpoint(ip, static_cast<uint16_t>(requestedPort)), error);
        if (error) {
            if (backupPort == 0)
                return fail("Bind backup tcp random port at address");
            requestedPort = 0;
            error.clear();
            network_->acceptor.bind(tcp::endpoint(ip, 0), error);
            if (error)
                return fail("Bind final tcp random port at address");
        }
    }
    // Connections that arrive while the I/O thread is busy wait in the system's queue; a short queue
    // would turn a burst of players into refused or retried connections.
    network_->acceptor.listen(asio::socket_base::max_listen_connections, error);
    // Accepting drains the queue until the system says it is empty.
    if (!error)
        network_->acceptor.native_non_blocking(true, error);
    if (error)
        return fail("Open tcp port at address");
    if (requestedPort < 1)
        requestedPort = network_->acceptor.local_endpoint(error).port();
    SERVER_LOG(info, "Listen at address %s:%u successfully", ipText.c_str(), requestedPort);
    closed = false;
    acceptPaused_ = false;
    backlogWaiting_ = false;
    crowded_ = false;
    // A new socket hands clients over as they connect.
    deferring_ = false;
    singleAccepts_ = 0;
    port = requestedPort;
    address = addressText;
    acceptorHandle_.store(static_cast<int>(network_->acceptor.native_handle()));
    // Clients may already wait in the queue of a socket reopened on its old port.
    acceptWaiting();
    lastTickTime.store(uptime());
    startTimer();
    return true;
}

bool HttpServer::close() {
    closed = true;
    acceptorHandle_.store(-1);
    boost::system::error_code ignored;
    network_->acceptor.close(ignored);
    network_->timer.cancel();
    network_->retryTimer.cancel();
    network_->roomTimer.cancel();
    acceptGeneration_ += 1;
    acceptArmed_ = false;
    acceptPaused_ = false;
    for (auto& connection : connections)
        connection->close();
    connections.clear();
    return true;
}

void HttpServer::onConnectionClosed(const std::shared_ptr<HttpConnection>& connection) {
    // A connection answered at once ends in the turn that accepted it, at the end of the list: looked
    // for from there, closing stays cheap however many connections are open.
    auto found = std::find(connections.rbegin(), connections.rend(), connection);
    if (found == connections.rend())
        return;
    connections.erase(std::next(found).base());
    resumeAccept();
    if (!core::common::Log::enabled(core::common::Log::LevelInfo))
        return;
    const std::string& path = connection->path;
    if (path.find("/state/") == std::string::npos && path.find("/report/") == std::string::npos &&
        path.find("/speed/") == std::string::npos) {
        core::common::Log::info("core::tarnel::HttpServer(%d)::close connection(%s), url(%s)", __LINE__,
                                connection->client.c_str(), path.c_str());
    }
}

bool HttpServer::restart() {
    SERVER_LOG(info, "Restarting at address %s:%u ...", address.c_str(), port);
    close();
    std::string lastAddress = address;
    uint32_t lastPort = port;
    return open(lastAddress, lastPort, true, true);
}

bool HttpServer::detectAcceptor() {
    int64_t current = uptime();
    int64_t tick = lastTickTime.load();
    int64_t stall = lastStallTime.load();
    if (tick + 3000000 < current || current < stall + 3000000) {
        SERVER_LOG(info, "Acceptor detect sleep time too long(%ld > 3s or < %ld 3s)",
                   static_cast<long>((current - tick) / 1000000),
                   static_cast<long>((current - stall) / 1000000));
        return false;
    }
    return probeAcceptor();
}

bool HttpServer::probeAcceptor() {
    int handle = acceptorHandle_.load();
    int value = 0;
    socklen_t length = sizeof(value);
    if (handle < 0 || ::getsockopt(handle, SOL_SOCKET, SO_RCVBUF, &value, &length) != 0) {
        int error = handle < 0 ? EBADF : errno;
        SERVER_LOG(info, "Acceptor detect get option(receive buffer) failed, result(%d, %s) (%u:%s)", error,
                   std::strerror(error), static_cast<unsigned>(error), std::strerror(error));
        return false;
    }
    if (::setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &value, length) != 0) {
        int error = errno;
        SERVER_LOG(info, "Acceptor detect set option(receive buffer) failed, result(%d, %s) (%u:%s)", error,
                   std::strerror(error), static_cast<unsigned>(error), std::strerror(error));
        return false;
    }
    return true;
}

void HttpServer::startAccept() {
    if (acceptArmed_)
        return;
    acceptArmed_ = true;
    network_->acceptor.async_wait(tcp::acceptor::wait_read,
                                  [this, guard = std::weak_ptr<int>(guard_),
                                   generation = acceptGeneration_](const boost::system::error_code& error) {
                                      if (guard.expired() || generation != acceptGeneration_)
                                          return;
                                      acceptArmed_ = false;
                                      if (error == asio::error::operation_aborted || closed)
                                          return;
                                      if (error) {
                                          onAcceptFailed(error.value(), error.message());
                                          return;
                                      }
                                      acceptWaiting();
                                  });
}

void HttpServer::acceptWaiting() {
    if (closed || accepting_ || !network_->acceptor.is_open())
        return;
    accepting_ = true;
    const int listening = static_cast<int>(network_->acceptor.native_handle());
    // A burst of clients is taken in turns with the other work of the thread.
    constexpr int kAcceptTurn = 64;
    int accepted = 0;
    for (int turn = 0; turn < kAcceptTurn; ++turn) {
        if (connections.size() >= maxConnections && !roomAtLimit()) {
            accepting_ = false;
            adaptDeferral(accepted);
            return;
        }
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof(peer);
        // Accepted non-blocking: the connection reads and writes the descriptor itself and hands it to
        // the event loop only when it has to wait, so a request answered at once costs no registration.
        const int descriptor = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            accepting_ = false;
            // The listening socket is watched edge-triggered: it is only waited on once it is drained.
            if (error == EAGAIN || error == EWOULDBLOCK) {
                crowded_ = false;
                if (lateClosed_ > 0) {
                    SERVER_LOG(info, "Close %d connection(s) that waited in the backlog without a whole head",
                               lateClosed_);
                    lateClosed_ = 0;
                }
                adaptDeferral(accepted);
                startAccept();
            } else {
                onAcceptFailed(error, std::strerror(error));
            }
            return;
        }
        ++accepted;
        // Clients that waited in the backlog are dated from when they connected; one that has not sent
        // a whole head in its give-way time is closed before any work is spent on it, so that a flood
        // of them is cleared quickly ahead of the clients behind it.
        const int64_t connected = crowded_ ? connectedAt(descriptor) : 0;
        if (connected != 0 && connected + headGiveWay <= uptime() && !holdsWholeHead(descriptor)) {
            ::close(descriptor);
            ++lateClosed_;
            continue;
        }
        auto connection = std::make_shared<HttpConnection>(this, ioService);
        connection->network_->pending = descriptor;
        std::memcpy(connection->network_->peer.data(), &peer,
                    std::min<size_t>(peerLength, connection->network_->peer.capacity()));
        connection->network_->peer.resize(
            std::min<size_t>(peerLength, connection->network_->peer.capacity()));
        admit(connection);
        // Still owing its first head, it gives way once that time is past (see makeRoom).
        if (connected != 0 && connection->isOpen() && connection->firstHeadWaitSince() != 0)
            connection->openedTime_ = connected;
        if (closed || !network_->acceptor.is_open()) {
            accepting_ = false;
            return;
        }
    }
    accepting_ = false;
    adaptDeferral(accepted);
    acceptArmed_ = true;
    asio::post(*ioService, [this, guard = std::weak_ptr<int>(guard_), generation = acceptGeneration_] {
        if (guard.expired() || generation != acceptGeneration_)
            return;
        acceptArmed_ = false;
        acceptWaiting();
    });
}

void HttpServer::adaptDeferral(int accepted) {
    // A lone client may connect again before the turn that answered it ends, so two in a turn are no
    // pile: one client cannot be three times in a turn unless the thread lags far behind it.
    constexpr int kPileUp = 3;
    if (accepted == 0)
        return;
    const bool pileUp = accepted >= kPileUp;
    if (pileUp)
        singleAccepts_ = 0;
    else if (deferring_)
        ++singleAccepts_;
    const bool defer = pileUp || (deferring_ && singleAccepts_ < eagerAfterSingleAccepts);
    if (defer == deferring_)
        return;
    const int seconds = defer ? 1 : 0;
    if (::setsockopt(static_cast<int>(network_->acceptor.native_handle()), IPPROTO_TCP, TCP_DEFER_ACCEPT,
                     &seconds, sizeof(seconds)) == 0) {
        deferring_ = defer;
        singleAccepts_ = 0;
    }
}

void HttpServer::onAcceptFailed(int error, const std::string& message) {
    SERVER_LOG(error, "Accepted new connection failed (%u:%s)", static_cast<unsigned>(error),
               message.c_str());
    if (error == EMFILE || error == ENFILE) {
        // Out of descriptors: free idle connections and try again later instead of giving up.
        closeExpiredConnections();
        scheduleAcceptRetry();
        return;
    }
    if (autoActive || error == EBADF) {
        restart();
        lastTickTime.store(uptime());
        return;
    }
    scheduleAcceptRetry();
}

bool HttpServer::roomAtLimit() {
    const size_t waiting = clientsWaiting();
    if (waiting == 0) {
        // Nobody to make room for: the next client to connect wakes the accepting.
        acceptPaused_ = true;
        backlogWaiting_ = false;
        startAccept();
        return false;
    }
    // Those waiting now were held up by the limit; whoever of them has not sent a whole head since
    // it connected is found out as it is accepted.
    crowded_ = true;
    int64_t next = 0;
    if (makeRoom(waiting, next) > 0) {
        acceptPaused_ = false;
        backlogWaiting_ = false;
        return true;
    }
    acceptPaused_ = true;
    if (!backlogWaiting_) {
        SERVER_LOG(info, "None of %d connection(s) can give way yet, new clients wait in the backlog",
                   static_cast<int>(connections.size()));
    }
    backlogWaiting_ = true;
    if (next != 0)
        scheduleRoomCheck(next);
    return false;
}

size_t HttpServer::clientsWaiting() const {
    // For a listening socket the system reports the length of its accept queue as the unacknowledged
    // count.
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (::getsockopt(static_cast<int>(network_->acceptor.native_handle()), IPPROTO_TCP, TCP_INFO, &info,
                     &length) == 0) {
        return info.tcpi_unacked;
    }
    pollfd listening{static_cast<int>(network_->acceptor.native_handle()), POLLIN, 0};
    return ::poll(&listening, 1, 0) == 1 && (listening.revents & POLLIN) != 0 ? 1 : 0;
}

void HttpServer::scheduleRoomCheck(int64_t at) {
    const int64_t wait = std::max<int64_t>(at - uptime(), 1000);
    network_->roomTimer.expires_after(std::chrono::microseconds(wait));
    network_->roomTimer.async_wait([this, guard = std::weak_ptr<int>(guard_),
                                    generation = acceptGeneration_](const boost::system::error_code& error) {
        if (guard.expired() || error || closed || generation != acceptGeneration_ || !acceptPaused_)
            return;
        acceptWaiting();
    });
}

int64_t HttpServer::connectedAt(int descriptor) const {
    // Nothing has been sent on the connection yet: the system's time since it last sent is the time
    // since the connection was set up (since its first byte, when the system hands clients over with
    // their request), however many bytes of a head have trickled in since.
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    return uptime() - static_cast<int64_t>(info.tcpi_last_data_sent) * 1000;
}

bool HttpServer::holdsWholeHead(int descriptor) const {
    char head[HttpConnection::kReadBufferSize];
    ssize_t count;
    do {
        count = ::recv(descriptor, head, sizeof(head), MSG_PEEK);
    } while (count < 0 && errno == EINTR);
    if (count <= 0)
        return false;
    // A head longer than a read is left to the connection to judge.
    return static_cast<size_t>(count) == sizeof(head) ||
           std::string_view(head, static_cast<size_t>(count)).find("\r\n\r\n") != std::string_view::npos;
}

void HttpServer::resumeAccept() {
    if (!acceptPaused_ || closed || connections.size() >= maxConnections || !network_->acceptor.is_open())
        return;
    acceptPaused_ = false;
    acceptWaiting();
}

void HttpServer::admit(const std::shared_ptr<HttpConnection>& connection) {
    connections.push_back(connection);
    // Starting reads the peer's address into the connection's client text, logged from there.
    connection->start();
    const std::string& client = connection->client;
    SERVER_LOG(trace, "Accepted new connection(%s), type(%s)", client.c_str(),
               std::count(client.begin(), client.end(), ':') > 1 ? "ipv6" : "ipv4");
}

void HttpServer::scheduleAcceptRetry() {
    network_->retryTimer.expires_after(std::chrono::milliseconds(acceptRetryMilliseconds));
    network_->retryTimer.async_wait(
        [this, guard = std::weak_ptr<int>(guard_)](const boost::system::error_code& error) {
            if (guard.expired() || error || closed || !network_->acceptor.is_open())
                return;
            acceptWaiting();
        });
}

size_t HttpServer::makeRoom(size_t wanted, int64_t& next) {
    const int64_t current = uptime();
    next = 0;
    auto later = [&next](int64_t at) {
        if (next == 0 || at < next)
            next = at;
    };
    // Connections still owing their first head are the ones a flood opens: all past their give-way go.
    size_t freed = 0;
    int idle = 0;
    bool owingHead = false;
    for (auto it = connections.begin(); it != connections.end();) {
        const auto connection = *it;
        const int64_t since = connection->firstHeadWaitSince();
        if (since == 0 || !connection->isWaiting()) {
            ++it;
            continue;
        }
        if (since + headGiveWay > current) {
            owingHead = true;
            later(since + headGiveWay);
            ++it;
            continue;
        }
        it = connections.erase(it);
        idle += connection->requestStartTime() == 0 ? 1 : 0;
        connection->close();
        ++freed;
    }
    if (freed > 0) {
        SERVER_LOG(
            info,
            "Close %d connection(s) without a whole first request to make room (%d idle, %d unfinished), "
            "%d open",
            static_cast<int>(freed), idle, static_cast<int>(freed) - idle,
            static_cast<int>(connections.size()));
    }
    // Clients already answered or sending give way only when no such connection is left to do so.
    if (freed >= wanted || owingHead)
        return freed;
    struct Candidate {
        bool idle;
        int64_t since;
        std::list<std::shared_ptr<HttpConnection>>::iterator at;
    };
    std::vector<Candidate> candidates;
    for (auto it = connections.begin(); it != connections.end(); ++it) {
        const auto& connection = *it;
        if (!connection->isWaiting() || connection->controlsStream)
            continue;
        const bool idle = connection->requestStartTime() == 0;
        const int64_t since = idle ? connection->lastActiveTime : connection->requestStartTime();
        if (since + idleGiveWay > current)
            later(since + idleGiveWay);
        else
            candidates.push_back({idle, since, it});
    }
    if (candidates.empty()) {
        // A client that has taken nothing of its answer for longer than stalledGiveWay is no longer
        // receiving one, and one whose request has waited past waitingGiveWay for an answer the engine
        // does not have is not being served either: those stalled or waiting longest give way first.
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            const int64_t stalled = (*it)->writeStalledSince();
            // A playing stream's control connection keeps a request it waits on, as it keeps its place
            // between requests.
            const int64_t waiting = (*it)->controlsStream ? 0 : (*it)->answerWaitSince();
            const int64_t since = stalled != 0 ? stalled : waiting;
            if (since == 0)
                continue;
            const int64_t giveWay = stalled != 0 ? stalledGiveWay : waitingGiveWay;
            if (since + giveWay >= current)
                later(since + giveWay + 1);
            else
                candidates.push_back({false, since, it});
        }
    }
    // Idle connections first, the longest idle first; then those still waiting for the rest of a request.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.idle != b.idle ? a.idle : a.since < b.since;
    });
    for (const Candidate& candidate : candidates) {
        if (freed >= wanted)
            break;
        auto connection = *candidate.at;
        connections.erase(candidate.at);
        if (connection->answerWaitSince() != 0) {
            // Its client is owed an answer: it has it now, as things stand, and the connection closes
            // once that is written, at once for so small an answer. One whose answer the socket does not
            // take stays listed, to be swept as any stalled answer.
            SERVER_LOG(info, "Answer waiting connection(%s) now to make room, %d connection(s) open",
                       connection->client.c_str(), static_cast<int>(connections.size()));
            connection->answerToGiveWay();
            if (connection->isOpen()) {
                connections.push_back(connection);
                continue;
            }
            ++freed;
            continue;
        }
        const char* kind = connection->writeStalledSince() != 0 ? "stalled"
                           : candidate.idle                     ? "idle"
                                                                : "unfinished";
        SERVER_LOG(info, "Close %s connection(%s) to make room, %d connection(s) open", kind,
                   connection->client.c_str(), static_cast<int>(connections.size()));
        connection->close();
        ++freed;
    }
    return freed;
}

void HttpServer::closeExpiredConnections() {
    int64_t current = uptime();
    for (auto it = connections.begin(); it != connections.end();) {
        auto connection = *it;
        int64_t headWait = connection->firstHeadWaitSince();
        if (headWait != 0 && headWait + headTimeout < current && connection->isOpen()) {
            it = connections.erase(it);
            SERVER_LOG(
                info,
                "Close connection(%s), no whole request head %ld ms after it opened, %d connection(s) now",
                connection->client.c_str(), static_cast<long>((current - headWait) / 1000),
                static_cast<int>(connections.size()));
            connection->close();
            continue;
        }
        int64_t requestStart = connection->requestStartTime();
        if (requestStart != 0 && requestStart + requestTimeout < current && connection->isOpen()) {
            it = connections.erase(it);
            SERVER_LOG(info, "Close connection(%s), request not complete after %ld ms, %d connection(s) now",
                       connection->client.c_str(), static_cast<long>((current - requestStart) / 1000),
                       static_cast<int>(connections.size()));
            connection->close();
            continue;
        }
        int64_t writeStalled = connection->writeStalledSince();
        if (writeStalled != 0 && writeStalled + writeTimeout < current && connection->isOpen()) {
            it = connections.erase(it);
            SERVER_LOG(info,
                       "Close connection(%s), no byte of its answer taken for %ld ms, %d connection(s) now",
                       connection->client.c_str(), static_cast<long>((current - writeStalled) / 1000),
                       static_cast<int>(connections.size()));
            connection->close();
            continue;
        }
        bool open = connection->isOpen();
        if (connection->lastActiveTime + expireTime >= current && open) {
            ++it;
            continue;
        }
        it = connections.erase(it);
        SERVER_LOG(
            info, "Close expired or inactived connection(%s), active(%s), idle %ld ms, %d connections(s) now",
            connection->client.c_str(), open ? "yes" : "no",
            static_cast<long>((current - connection->lastActiveTime) / 1000),
            static_cast<int>(connections.size()));
        connection->close();
    }
}

void HttpServer::startTimer() {
    network_->timer.cancel();
    network_->timer.expires_after(std::chrono::microseconds(500000));
    network_->timer.async_wait(
        [this, guard = std::weak_ptr<int>(guard_)](const boost::system::error_code& error) {
            if (guard.expired() || error || closed)
                return;
            onTimer();
        });
}

void HttpServer::onTimer() {
    keepServiceAlive();
    if (closed)
        return;
    closeExpiredConnections();
    resumeAccept();
    // At the limit, clients waiting in the backlog are let in once connections can give way to them.
    if (acceptPaused_ && !acceptArmed_)
        acceptWaiting();
    startTimer();
}

void HttpServer::keepServiceAlive() {
    int64_t current = uptime();
    int64_t tick = lastTickTime.load();
    if (tick + 3000000 < current) {
        lastStallTime.store(current);
        // A late tick only says the thread was held up; the listening socket itself decides whether it
        // needs reopening, since a restart drops every connection still waiting to be accepted.
        if (autoActive && !probeAcceptor()) {
            SERVER_LOG(info, "Keep service alive timeout, time diff(%ld us) restart service again ...",
                       static_cast<long>(current - tick));
            restart();
        }
    }
    lastTickTime.store(current);
}

}  // namespace core::tarnel
