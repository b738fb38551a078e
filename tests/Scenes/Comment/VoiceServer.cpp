/*
 * A worker thread polls a loopback listener and serves one connection at a time: it reads a 4-byte
 * length and that many bytes, stores both, then acts out the chosen behaviour on the socket. The
 * constructor binds, listens and starts the thread, so the port is known once it returns and stays
 * 0 when a socket step failed. Loops look at the stop flag between polls and sends, and the
 * destructor sets it before joining. The mutex guards the stored uploads; the settings are written
 * before the thread starts and only read afterwards.
 */
#include "tests/Scenes/Comment/VoiceServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace comment_test {

namespace {

// Seven bits per byte, lowest group first, with the high bit set while more follow: 300 gives ac
// 02. The do-while makes 0 one byte, not none.
std::string voiceVarint(std::uint64_t value) {
    std::string out;
    do {
        auto byte = static_cast<unsigned char>(value & 0x7f);
        value >>= 7;
        out.push_back(static_cast<char>(value ? byte | 0x80 : byte));
    } while (value);
    return out;
}

}  // namespace

struct VoiceServer::Impl {
    Behaviour behaviour;
    std::string audioId;
    std::int32_t resultCode;
    int listener = -1;
    std::uint16_t port = 0;
    // Written by the destroying thread and read by the worker, hence atomic.
    std::atomic<bool> stopping{false};
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::string> uploads;

    // Sends unless stopping; false when the peer is gone.
    bool sendAll(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size() && !stopping) {
            // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // closed peer into an error return; otherwise SIGPIPE could end the test process.
            auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return !stopping;
    }

    // Waits for readable data, checking for a stop every 50 ms.
    bool readable(int fd) {
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                return true;
            }
        }
        return false;
    }

    // Appends to what is already there, so the header and the message end up in one string. A
    // count of 0 succeeds without touching the socket.
    bool readExactly(int fd, std::string& into, std::size_t count) {
        while (count > 0) {
            if (!readable(fd)) {
                return false;
            }
            char buffer[8192];
            auto n = ::recv(fd, buffer, std::min(count, sizeof buffer), 0);
            if (n <= 0) {
                return false;
            }
            into.append(buffer, static_cast<std::size_t>(n));
            count -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Holds the connection open, silent, until the peer leaves or the server stops.
    void holdOpen(int fd) {
        while (readable(fd)) {
            char buffer[256];
            if (::recv(fd, buffer, sizeof buffer, 0) <= 0) {
                return;
            }
        }
    }

    void serve(int fd) {
        std::string upload;
        if (!readExactly(fd, upload, 4)) {
            return;
        }
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) {
            // Highest byte first: 00 00 01 02 gives 258. The cast keeps bytes above 7f from being
            // sign-extended.
            length = (length << 8) | static_cast<unsigned char>(upload[i]);
        }
        // An announced length above 16 MiB ends the connection with nothing stored and no reply.
        if (length > (16u << 20) || !readExactly(fd, upload, length)) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Stored before any reply, so a client that has its answer also finds its upload in
            // uploads().
            uploads.push_back(upload);
        }
        auto reply = replyBytes(resultCode, audioId);
        switch (behaviour) {
            case Behaviour::Answer:
                // For code 0 and "voice-id-1" the first part is 08 00 12, which cuts between the
                // second field's tag and its length. A reply has at least four bytes, so the
                // second part is never empty.
                if (sendAll(fd, reply.substr(0, 3))) {
                    sendAll(fd, reply.substr(3));
                }
                holdOpen(fd);
                break;
            case Behaviour::HugeReply: {
                // 1a is the tag of field 3, length-delimited (3 << 3 | 2).
                std::string head = reply + "\x1a" + voiceVarint(100u << 20);
                std::string zeros(64 * 1024, '\0');
                if (sendAll(fd, head)) {
                    while (sendAll(fd, zeros)) {
                    }
                }
                break;
            }
            case Behaviour::Drip:
                for (char byte : reply) {
                    if (!sendAll(fd, std::string(1, byte))) {
                        break;
                    }
                    // poll skips a negative descriptor, so this is a plain 200 ms pause.
                    pollfd none{-1, 0, 0};
                    ::poll(&none, 0, 200);
                }
                holdOpen(fd);
                break;
            case Behaviour::Garbage:
                // Ten bytes with the high bit set never end a varint. The count 19 is 18
                // characters plus the literal's closing zero.
                sendAll(fd, std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff garbage", 19));
                holdOpen(fd);
                break;
            case Behaviour::CloseSilently:
                break;
        }
    }

    void run() {
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            serve(fd);
            ::close(fd);
        }
    }
};

VoiceServer::VoiceServer(Behaviour behaviour, std::string audioId, std::int32_t resultCode)
    : impl_(std::make_unique<Impl>()) {
    impl_->behaviour = behaviour;
    impl_->audioId = std::move(audioId);
    impl_->resultCode = resultCode;
    impl_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left 0, so the system picks a free one and getsockname reads it back.
    if (impl_->listener >= 0 && ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(impl_->listener, 8) == 0 &&
        ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        impl_->port = ntohs(address.sin_port);
        impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
    }
}

VoiceServer::~VoiceServer() {
    // The flag comes first, then the join, then the close: the worker uses the listener and the
    // Impl until it ends.
    impl_->stopping = true;
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    if (impl_->listener >= 0) {
        ::close(impl_->listener);
    }
}

std::uint16_t VoiceServer::port() const {
    return impl_->port;
}

std::vector<std::string> VoiceServer::uploads() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->uploads;
}

// Code 0 with "voice-id-1" gives 08 00 12 0a and the ten id bytes. The code is widened with its
// sign first, so -1 becomes nine ff bytes and 01.
std::string VoiceServer::replyBytes(std::int32_t resultCode, const std::string& audioId) {
    // Field 1 varint (a negative int32 takes ten bytes), field 2 length-delimited.
    std::string out = "\x08" + voiceVarint(static_cast<std::uint64_t>(static_cast<std::int64_t>(resultCode)));
    return out + "\x12" + voiceVarint(audioId.size()) + audioId;
}

}  // namespace comment_test
