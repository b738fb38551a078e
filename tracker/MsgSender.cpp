#include "tracker/MsgSender.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <google/protobuf/message_lite.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/net/LoopbackGuard.h"
#include "tracker/TrackerUtil.h"

namespace orlis {

namespace {

using SenderClock = std::chrono::steady_clock;

int remainingMs(SenderClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SenderClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Bounds the socket's next blocking call by what is left of the deadline; false when nothing is left.
// Blocking calls with a time-out cost one system call each on a collector that answers at once, where
// a non-blocking socket pays a failed call and a poll for every step.
bool boundNextCall(int sock, int option, SenderClock::time_point deadline) {
    int left = remainingMs(deadline);
    if (left <= 0) {
        return false;
    }
    timeval limit{left / 1000, static_cast<suseconds_t>((left % 1000) * 1000)};
    return setsockopt(sock, SOL_SOCKET, option, &limit, sizeof limit) == 0;
}

// Waits for the event until the deadline; false on time-out or error.
bool waitFor(int sock, short events, SenderClock::time_point deadline) {
    for (;;) {
        pollfd item{sock, events, 0};
        int ready = poll(&item, 1, remainingMs(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

void writeHeader(char* into, uint8_t type, int ext, size_t payloadSize) {
    uint32_t length = static_cast<uint32_t>(payloadSize);
    into[0] = static_cast<char>(type);
    into[1] = static_cast<char>(1);
    into[2] = static_cast<char>(static_cast<uint8_t>(ext & 0xFF));
    into[3] = static_cast<char>((length >> 24) & 0xFF);
    into[4] = static_cast<char>((length >> 16) & 0xFF);
    into[5] = static_cast<char>((length >> 8) & 0xFF);
    into[6] = static_cast<char>(length & 0xFF);
}

}  // namespace

std::string buildFrame(uint8_t type, int ext, const std::string& payload) {
    if (payload.size() > kFrameLimit - kFrameHeader) {
        return {};
    }
    std::string frame(kFrameHeader + payload.size(), '\0');
    writeHeader(frame.data(), type, ext, payload.size());
    std::memcpy(frame.data() + kFrameHeader, payload.data(), payload.size());
    return frame;
}

MsgSender::MsgSender() : MsgSender(TrackerSettings::collectorHost(), TrackerSettings::collectorPort()) {}

MsgSender::MsgSender(const std::string& host, int port) : host_(host), port_(port) {
    timeoutMs_ = TrackerSettings::ioTimeoutMs();
    if (host_.empty() || !LoopbackGuard::allow(host_, "tracker")) {
        return;
    }
    in_addr numeric{};
    if (inet_pton(AF_INET, host_.c_str(), &numeric) == 1) {
        // An address needs no resolver: the same result without its allocations and look-ups.
        address_ = numeric.s_addr;
        resolved_ = true;
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host_.c_str(), nullptr, &hints, &found) == 0 && found) {
        auto* in = reinterpret_cast<sockaddr_in*>(found->ai_addr);
        address_ = in->sin_addr.s_addr;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        host_ = text;
        resolved_ = true;
    }
    if (found) {
        freeaddrinfo(found);
    }
}

MsgSender::~MsgSender() {
    closeSocket();
}

void MsgSender::closeSocket() {
    if (sock_ >= 0) {
        ::close(sock_);
        sock_ = -1;
    }
}

bool MsgSender::ConSvr() {
    closeSocket();
    if (!resolved_) {
        // No address to try: nothing is sent anywhere, not even to the all-ones address.
        logLine(name_, "%s:sock connect error:%d", "ConSvr", EHOSTUNREACH);
        return false;
    }
    sock_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock_ < 0) {
        return false;
    }
    linger off{0, 0};
    int result = setsockopt(sock_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    if (result != 0) {
        logLine(name_, "%s:Connect error setsockopt:%d", "ConSvr", result);
        closeSocket();
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = address_;
    auto deadline = SenderClock::now() + std::chrono::milliseconds(timeoutMs_);
    int error = 0;
    timeval limit{timeoutMs_ / 1000, static_cast<suseconds_t>((timeoutMs_ % 1000) * 1000)};
    if (setsockopt(sock_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        error = errno;
    } else if (connect(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = errno;
        // A connect cut short by its time-out or a signal goes on in the kernel; wait out the deadline.
        if (error == EINPROGRESS || error == EINTR || error == EALREADY) {
            if (!waitFor(sock_, POLLOUT, deadline)) {
                error = ETIMEDOUT;
            } else {
                socklen_t size = sizeof error;
                if (getsockopt(sock_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                    error = errno;
                }
            }
        }
    }
    if (error != 0) {
        logLine(name_, "%s:sock connect error:%d", "ConSvr", error);
        closeSocket();
        return false;
    }
    return true;
}

bool MsgSender::SendMsg(uint8_t type, int ext, const google::protobuf::MessageLite& message) {
    size_t size = message.ByteSizeLong();
    if (size > kFrameLimit - kFrameHeader) {
        return writeFrame(0);
    }
    writeHeader(frame_, type, ext, size);
    // Straight into the frame: no payload of its own, allocated, copied and freed for every message.
    message.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(frame_ + kFrameHeader));
    return writeFrame(kFrameHeader + size);
}

bool MsgSender::writeFrame(size_t size) {
    if (size == 0 || sock_ < 0) {
        logLine(name_, "%s:sock send error", "SendMsg");
        closeSocket();
        return false;
    }
    auto deadline = SenderClock::now() + std::chrono::milliseconds(timeoutMs_);
    size_t sent = 0;
    // ConSvr left the whole time-out on the socket, which is this step's deadline for its first call;
    // only the calls after a partial write need it shortened.
    bool first = true;
    while (sent < size && (first || boundNextCall(sock_, SO_SNDTIMEO, deadline))) {
        first = false;
        ssize_t wrote = send(sock_, frame_ + sent, size - sent, MSG_NOSIGNAL);
        if (wrote > 0) {
            sent += static_cast<size_t>(wrote);
            continue;
        }
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        break;
    }
    if (sent < size) {
        logLine(name_, "%s:sock send error", "SendMsg");
        closeSocket();
        return false;
    }
    return true;
}

int MsgSender::RcvRsp() {
    char buffer[20];
    buffer[0] = 1;
    if (sock_ < 0) {
        return -1;
    }
    auto deadline = SenderClock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
        if (boundNextCall(sock_, SO_RCVTIMEO, deadline)) {
            ssize_t got = recv(sock_, buffer, sizeof buffer, 0);
            if (got >= 0) {
                break;
            }
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
        }
        logLine(name_, "sock read error");
        closeSocket();
        return -1;
    }
    closeSocket();
    return static_cast<int8_t>(buffer[0]);
}

}  // namespace orlis
