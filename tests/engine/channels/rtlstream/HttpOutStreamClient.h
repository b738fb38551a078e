#pragma once
// Test support for the progressive HTTP outputs: a player that asks the engine's server for a stream on
// its own thread and keeps every byte, and readers of what it got (the chunked answer, FLV tags).

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace conv_testing {

class StreamClient {
  public:
    StreamClient(uint32_t port, const std::string& path) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return;
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return;
        reader_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buffer, static_cast<size_t>(n));
            }
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        });
    }
    ~StreamClient() { disconnect(); }
    StreamClient(const StreamClient&) = delete;
    StreamClient& operator=(const StreamClient&) = delete;

    // Goes away as a player does that is closed: the connection ends, unread bytes or not.
    void disconnect() {
        if (fd_ < 0)
            return;
        ::shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable())
            reader_.join();
        ::close(fd_);
        fd_ = -1;
    }

    std::string received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_.size();
    }
    bool ended() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_;
    }

  private:
    int fd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::string received_;
    bool ended_ = false;
};

// A chunked answer as far as it came: the head, the whole chunks in order.
struct ChunkedAnswer {
    std::string head;
    std::vector<std::string> chunks;
    bool complete = false;  // the last chunk came

    std::string body() const {
        std::string out;
        for (const auto& chunk : chunks)
            out += chunk;
        return out;
    }
};

inline ChunkedAnswer readChunked(const std::string& bytes) {
    ChunkedAnswer answer;
    const size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return answer;
    answer.head = bytes.substr(0, headEnd + 4);
    size_t pos = headEnd + 4;
    for (;;) {
        const size_t lineEnd = bytes.find("\r\n", pos);
        if (lineEnd == std::string::npos)
            break;
        const size_t size = std::stoul(bytes.substr(pos, lineEnd - pos), nullptr, 16);
        if (size == 0) {
            answer.complete = true;
            break;
        }
        if (bytes.size() < lineEnd + 2 + size + 2)
            break;
        answer.chunks.push_back(bytes.substr(lineEnd + 2, size));
        pos = lineEnd + 2 + size + 2;
    }
    return answer;
}

struct FlvTag {
    int type = 0;
    uint32_t timestamp = 0;
    std::string body;
};

// The whole tags of an FLV stream; `wholeLength` gets the bytes up to the end of the last whole tag.
inline std::vector<FlvTag> readFlvTags(const std::string& flv, size_t* wholeLength = nullptr) {
    std::vector<FlvTag> tags;
    if (wholeLength != nullptr)
        *wholeLength = 0;
    if (flv.size() < 9 || flv.compare(0, 3, "FLV") != 0)
        return tags;
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(flv[i])); };
    size_t pos = 9;
    if (wholeLength != nullptr)
        *wholeLength = pos;
    while (pos + 15 <= flv.size()) {
        const size_t tag = pos + 4;
        const uint32_t size = byte(tag + 1) << 16 | byte(tag + 2) << 8 | byte(tag + 3);
        if (tag + 11 + size > flv.size())
            break;
        FlvTag out;
        out.type = static_cast<int>(byte(tag));
        out.timestamp = byte(tag + 7) << 24 | byte(tag + 4) << 16 | byte(tag + 5) << 8 | byte(tag + 6);
        out.body = flv.substr(tag + 11, size);
        tags.push_back(std::move(out));
        pos = tag + 11 + size;
        if (wholeLength != nullptr)
            *wholeLength = pos;
    }
    return tags;
}

}  // namespace conv_testing
