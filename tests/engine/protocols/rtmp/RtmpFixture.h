#pragma once
// Test support for the RTMP client: a Media that records what reaches it, a scripted RTMP server of our
// own on 127.0.0.1 (one connection, the script runs on its own thread) for inputs a real server never
// sends, AMF0 writers for its replies, and a loop that runs an I/O service until a condition holds.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/protocols/base/Media.h"

namespace boost::asio {
class io_context;
}

namespace rtmp_testing {

using Bytes = std::vector<uint8_t>;

class RecordingMedia : public logic::base::Media {
  public:
    struct Payload {
        int channel = 0;
        int64_t timestamp = 0;
        int32_t subStream = 0;
        Bytes bytes;
    };

    bool supportSubStream(int32_t, const logic::base::SubStreamDetails*) override { return acceptSubStreams; }
    void setChannels(int count, const uint32_t* codes) override;
    void setSubStreamCnt(int32_t count, const logic::base::SubStreamDetails*) override;
    void updateMeta(const uint8_t* bytes, size_t length) override;
    void pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                     int32_t subStream) override;

    size_t payloadCount() const;
    std::vector<Payload> payloads() const;

    bool acceptSubStreams = false;
    std::vector<uint32_t> channelCodes;
    std::vector<Bytes> metadata;
    int32_t subStreamCount = -1;

  private:
    mutable std::mutex mutex_;
    std::vector<Payload> payloads_;
};

// One message the client sent, as the fixture decoded it.
struct ClientMessage {
    uint32_t chunkStreamId = 0;
    uint32_t typeId = 0;
    uint32_t messageStreamId = 0;
    Bytes payload;
    bool contains(const Bytes& part) const;
};

class RtmpFixture {
  public:
    class Connection {
      public:
        // Reads C0+C1, answers S0 (with `version`), S1 and S2, reads C2. False when the client went away.
        bool handshake(uint8_t version = 3);
        // The next message the client sends; false when it closed the connection first.
        bool read(ClientMessage& message);
        // Reads until a message of the type arrives.
        bool readType(uint32_t typeId, ClientMessage& message);
        void send(const Bytes& bytes);
        // One message in chunks of the size this fixture last announced (128 before).
        void sendMessage(uint32_t chunkStreamId, uint8_t typeId, uint32_t messageStreamId, uint32_t timestamp,
                         const Bytes& payload);
        // Set Chunk Size; the client's own chunks are read at that size from then on.
        void setChunkSize(uint32_t size, bool clientFollows = true);
        // Reads until the client closes; true when it did.
        bool waitForClose();
        // Answers connect, createStream (stream id 1) and waits for play.
        bool acceptPlay(ClientMessage* connect = nullptr, ClientMessage* play = nullptr);

        Bytes c1;
        Bytes s1;
        Bytes c2;

      private:
        friend class RtmpFixture;
        int fd_ = -1;
        uint32_t sendChunkSize_ = 128;
        uint32_t receiveChunkSize_ = 128;
        Bytes pending_;
    };
    using Script = std::function<void(Connection&)>;

    explicit RtmpFixture(Script script);
    // Cuts the connection and waits for the script to end.
    ~RtmpFixture();
    RtmpFixture(const RtmpFixture&) = delete;
    RtmpFixture& operator=(const RtmpFixture&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& pathAndQuery) const;

    std::atomic<bool> scriptDone{false};
    std::atomic<bool> clientClosed{false};

  private:
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<int> connectionFd_{-1};
    std::thread thread_;
};

// AMF0 values for the fixture's replies, written by hand.
Bytes amfString(const std::string& text);
Bytes amfNumber(double value);
Bytes amfNull();
Bytes amfObject(const std::vector<std::pair<std::string, Bytes>>& members);
Bytes join(std::initializer_list<Bytes> parts);
Bytes bigEndian(uint64_t value, int count);

// Runs `io` until `done` holds; false when a generous safety limit passed first.
bool runUntil(boost::asio::io_context& io, const std::function<bool()>& done);

}  // namespace rtmp_testing
