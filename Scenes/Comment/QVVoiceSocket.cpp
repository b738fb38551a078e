/*
 * Uploads one recording over a plain TCP connection and reports the audio id the service assigns.
 * upload starts a thread that runs Exchange::run: connect, write the length-prefixed message, then
 * read until the reply parses as complete. The outcome is posted to the main run loop, where
 * finish calls the completion. disconnect, a new upload or the destructor retires a running
 * exchange, and the generation number rejects results that were already queued. The members have
 * no lock and finish uses them on the main thread, so upload and disconnect belong there too.
 */
#include "Scenes/Comment/QVVoiceSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "App/API/LevelledLogger.h"
#include "AudioMessage.pb.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/LoopbackGuard.h"

namespace {

// Shown for transport failures; a reply that refuses the recording or lacks a usable id gets a
// text of its own. The third value of an outcome is the reason written to the log.
constexpr const char* kSendFailed = "发送失败";

// The service's ids are short words of letters, digits, "-" and "_". Anything else (a path, an escape, a
// line break, a NUL, a page of text) would travel into the add-comment request and the audio address.
bool isServiceAudioId(const std::string& id) {
    constexpr std::size_t kMaxIdBytes = 128;
    if (id.empty() || id.size() > kMaxIdBytes) {
        return false;
    }
    // Read as unsigned char, so bytes of 0x80 and above, such as those of UTF-8 text, fall outside
    // the ranges and are rejected.
    for (unsigned char c : id) {
        bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_';
        if (!word) {
            return false;
        }
    }
    return true;
}

using VoiceClock = std::chrono::steady_clock;

// Based on the steady clock, so setting the system time neither shortens nor stretches a wait.
VoiceClock::time_point deadlineAfter(double seconds) {
    return VoiceClock::now() +
           std::chrono::duration_cast<VoiceClock::duration>(std::chrono::duration<double>(seconds));
}

// Rounded up: poll's whole milliseconds would otherwise end a wait just before its deadline.
int millisecondsLeft(VoiceClock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - VoiceClock::now()).count();
    // 0.3 ms left gives 1. The cap of an hour keeps the value within an int; waitFor polls again
    // if the deadline is further away.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60 * 60 * 1000));
}

}  // namespace

// One upload's connection and its stop signal, shared with its thread.
struct QVVoiceSocket::Exchange {
    // Set by the thread that stops the exchange and read by the upload thread, hence atomic.
    std::atomic<bool> stopped{false};
    int wake[2] = {-1, -1};
    std::thread thread;

    Exchange() {
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            // Without a pipe, poll watches the socket alone, and a stop is noticed when the
            // current wait ends.
            wake[0] = wake[1] = -1;
        }
    }
    ~Exchange() {
        // The order matters: the stop wakes the thread so that join need not sit out a time-out,
        // and the pipe is closed after the join because the thread polls it. This must not run on
        // the upload thread, which cannot join itself.
        stop();
        if (thread.joinable()) {
            thread.join();
        }
        for (int fd : wake) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    void stop() {
        // The first stop writes one byte. Nobody reads it, so it stays in the pipe and makes later
        // polls return at once too.
        if (!stopped.exchange(true) && wake[1] >= 0) {
            char byte = 1;
            [[maybe_unused]] auto written = ::write(wake[1], &byte, 1);
        }
    }

    // Waits until `fd` is ready for `events`; false on the deadline, a stop or a socket error.
    bool waitFor(int fd, short events, VoiceClock::time_point deadline) {
        while (!stopped) {
            pollfd fds[2] = {{fd, events, 0}, {wake[0], POLLIN, 0}};
            int timeout = millisecondsLeft(deadline);
            int ready = ::poll(fds, wake[0] >= 0 ? 2 : 1, timeout);
            // A signal, or a poll that ended before the deadline, means another round with the
            // time that is left.
            if ((ready < 0 && errno == EINTR) || (ready == 0 && VoiceClock::now() < deadline)) {
                continue;
            }
            // The stop signal is looked at before the socket, so a stop wins even when data is
            // ready.
            if (ready <= 0 || (fds[1].revents & POLLIN) != 0) {
                return false;
            }
            // A hang-up or error counts as ready, so that the caller's next socket call finds out
            // what happened.
            return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
        }
        return false;
    }

    Outcome run(const std::string& host, std::uint16_t port, const std::string& frame,
                const Timeouts& timeouts);
};

// Runs on the upload thread. The connect, write and read phases have separate deadlines, each
// fixed before its waiting begins, so a peer that trickles bytes cannot extend a phase.
QVVoiceSocket::Outcome QVVoiceSocket::Exchange::run(const std::string& host, std::uint16_t port,
                                                    const std::string& frame, const Timeouts& timeouts) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Asked before the lookup, so a refused host is not even resolved.
    if (!LoopbackGuard::allow(host, "voice comment")) {
        return {std::nullopt, kSendFailed, "the voice host is outside loopback"};
    }
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        return {std::nullopt, kSendFailed, "the voice host does not resolve"};
    }
    // Non-blocking, so that waiting happens in waitFor, where a stop can interrupt it.
    int fd =
        ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        ::freeaddrinfo(found);
        return {std::nullopt, kSendFailed, "no socket"};
    }
    // Closes the socket on each of the returns below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    int connected = ::connect(fd, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    // EINPROGRESS is the usual answer of a non-blocking connect; the result follows once the
    // socket becomes writable.
    if (connected != 0 && errno != EINPROGRESS) {
        return {std::nullopt, kSendFailed, "connection refused"};
    }
    if (connected != 0) {
        if (!waitFor(fd, POLLOUT, deadlineAfter(timeouts.connect))) {
            return {std::nullopt, kSendFailed, "no connection within the time-out"};
        }
        // A failed connect also makes the socket writable; SO_ERROR tells the two apart.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            return {std::nullopt, kSendFailed, "connection refused"};
        }
    }

    auto writeDeadline = deadlineAfter(timeouts.write);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // send may take part of the data: if 4000 of 10000 bytes go out, the next round starts at
        // offset 4000. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
        auto n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, writeDeadline)) {
                return {std::nullopt, kSendFailed, "the recording could not be written in time"};
            }
        } else {
            return {std::nullopt, kSendFailed, "the connection broke while writing"};
        }
    }

    auto readDeadline = deadlineAfter(timeouts.read);
    std::string reply;
    char buffer[4096];
    for (;;) {
        auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
            // The reply is read without a length prefix, so everything received so far is parsed
            // again after each chunk until it is complete.
            auto parsed = QVVoiceReply::read(reply);
            if (parsed.state == QVVoiceReply::State::Complete) {
                if (parsed.resultCode != 0) {
                    return {
                        std::nullopt, "语音上传失败（" + std::to_string(parsed.resultCode) + "）",
                        "the service refused the recording with result " + std::to_string(parsed.resultCode)};
                }
                if (parsed.auidoId.empty()) {
                    return {std::nullopt, "语音上传失败", "the service gave no audio id"};
                }
                if (!isServiceAudioId(parsed.auidoId)) {
                    return {std::nullopt, "语音上传失败", "the service gave an audio id not of its form"};
                }
                return {parsed.auidoId, {}, {}};
            }
            // Reached when the reply is still incomplete; it bounds the memory that an endless
            // reply can take.
            if (reply.size() > kMaxReplyBytes) {
                return {std::nullopt, kSendFailed, "the reply is larger than any upload reply"};
            }
        } else if (n == 0) {
            // What came before the close has already been parsed and found incomplete.
            return {std::nullopt, kSendFailed, "the service closed without a complete reply"};
        } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            if (!waitFor(fd, POLLIN, readDeadline)) {
                return {std::nullopt, kSendFailed, "no complete reply within the time-out"};
            }
        } else {
            return {std::nullopt, kSendFailed, "the connection broke while reading"};
        }
    }
}

QVVoiceSocket::QVVoiceSocket(std::string host, std::uint16_t port, Timeouts timeouts)
    : host_(std::move(host)), port_(port), timeouts_(timeouts) {}

QVVoiceSocket::QVVoiceSocket(std::string host, std::uint16_t port)
    : QVVoiceSocket(std::move(host), port, Timeouts{}) {}

QVVoiceSocket::~QVVoiceSocket() {
    disconnect();
}

std::string QVVoiceSocket::frame(const std::string& audioFile) {
    RequestMessage message;
    message.set_audioformat(0);
    message.set_audiofile(audioFile);
    std::string body = message.SerializeAsString();
    auto size = static_cast<std::uint32_t>(body.size());
    std::string framed;
    framed.reserve(4 + body.size());
    // The length goes out with the highest byte first: a body of 300 bytes is preceded by 00 00 01
    // 2c.
    for (int shift = 24; shift >= 0; shift -= 8) {
        framed.push_back(static_cast<char>((size >> shift) & 0xff));
    }
    return framed + body;
}

bool QVVoiceSocket::upload(std::string audioFile, Completion completion) {
    // Runs before the checks, so even an upload that returns false drops the previous one without
    // calling its completion. The new completion is not kept in that case.
    disconnect();
    // The length goes out as 32 bits and a message must stay below 2 GiB.
    if (host_.empty() || port_ == 0 || audioFile.size() >= (1u << 30)) {
        return false;
    }
    completion_ = std::move(completion);
    auto generation = ++generation_;
    auto exchange = std::make_shared<Exchange>();
    exchange_ = exchange;
    std::weak_ptr<QVVoiceSocket> weakSelf = weak_from_this();
    // The thread gets a raw pointer because owning the exchange could make it destroy, and so
    // join, itself. The pointer stays valid, since the destructor waits for the thread.
    Exchange* raw = exchange.get();
    exchange->thread = std::thread([raw, weakSelf, generation, host = host_, port = port_,
                                    timeouts = timeouts_, framed = frame(audioFile)] {
        auto outcome = raw->run(host, port, framed, timeouts);
        if (raw->stopped) {
            return;
        }
        // Moves the outcome to the main thread; the weak reference lets the socket object go away
        // while the result is queued.
        RunLoop::main().post([weakSelf, generation, outcome = std::move(outcome)]() mutable {
            if (auto self = weakSelf.lock()) {
                self->finish(generation, std::move(outcome));
            }
        });
    });
    return true;
}

void QVVoiceSocket::finish(std::uint64_t generation, Outcome outcome) {
    // If generation 2 has posted its result and disconnect then raises the number to 3, that
    // result is dropped here.
    if (generation != generation_ || !exchange_) {
        return;
    }
    // Released before the completion runs, so isUploading is already false there and the
    // completion may start another upload.
    exchange_.reset();
    if (!outcome.audioId) {
        QV_LOG_WARNING("voice upload failed: " + outcome.reason);
    }
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) {
        completion(outcome);
    }
}

void QVVoiceSocket::disconnect() {
    ++generation_;
    completion_ = nullptr;
    // Dropping the exchange stops its thread and waits for it to end.
    exchange_.reset();
}

bool QVVoiceSocket::isUploading() const {
    // Stays true after the thread is done, until finish has run on the main thread.
    return exchange_ != nullptr;
}

QVVoiceReply QVVoiceReply::read(std::string_view bytes) {
    QVVoiceReply reply;
    ResponseMessgae message;
    // The parser takes an int length. The partial parse accepts bytes that lack required fields,
    // and IsInitialized then rejects them, so a reply still arriving leaves here in its default
    // state.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
        !message.ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())) ||
        !message.IsInitialized()) {
        return reply;
    }
    reply.state = State::Complete;
    reply.resultCode = message.resultcode();
    reply.auidoId = message.auidoid();
    // Keeps an absent audio field apart from an empty one.
    if (message.has_audiofile()) {
        reply.audioFile = message.audiofile();
    }
    return reply;
}
