#pragma once
// The engine's own RTMP client: plays one live stream of an "rtmp" URL and hands its metadata, audio
// and video to one Media. Held by a shared pointer; every pending operation holds it, so it lives
// until its last handler has run. A closed socket is the one sign of failure its owner watches.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/rtmp/ChunkCodec.h"
#include "engine/transport/Url.h"

namespace boost::asio {
class io_context;
}

namespace logic::base {
class Media;
}

namespace rtmfplib::amf {
class amf_reader;
}

namespace protocol::cdn {

class RTMPSource final : public std::enable_shared_from_this<RTMPSource>,
                         private rtmp::ChunkDecoder::Receiver {
  public:
    // Steps of the connection sequence, in order.
    enum State : int {
        Idle,
        Resolving,
        Connecting,
        Handshaking,
        AwaitingS2,
        ConnectSent,
        CreateStreamSent,
        Playing,
        Finished,
    };

    explicit RTMPSource(boost::asio::io_context& ioService);
    ~RTMPSource();
    RTMPSource(const RTMPSource&) = delete;
    RTMPSource& operator=(const RTMPSource&) = delete;

    // Starts playing `url` into `media`; false for a null media or a scheme other than "rtmp".
    // Must be called on a source held by a shared pointer.
    bool init(logic::base::Media* media, const std::string& url);
    // Sends "pause" (true) or resumes (false); nothing before the stream exists.
    void pause(bool pause);
    // Switches one sub-stream on (pause false) or off and tells the server the new mask.
    void setSubStreamMask(uint32_t index, bool pause);
    // Replaces the receiver; null makes the source close its connection at the next data.
    logic::base::Media* setMedia(logic::base::Media* media);
    bool isConnected() const;
    // Connected, or still resolving or connecting: a check that runs before the server answered must not
    // take the source for broken.
    bool isAlive() const;

    // Readers of the server's AMF0 messages; each throws the AMF failures of one that does not decode.
    // The name a data or command message starts with.
    static std::string readMessageName(rtmfplib::amf::amf_reader& reader);
    // The "code" of a connect result's information object, "No value" when it has none.
    static std::string readConnectCode(rtmfplib::amf::amf_reader& reader);
    // The stream id of a createStream result: a whole number from 1 to 2^31 - 1, else 0.
    static int32_t readCreatedStreamId(rtmfplib::amf::amf_reader& reader);

    State state() const { return state_; }
    int32_t streamId() const { return streamId_; }
    uint16_t subStreamMask() const { return subStreamMask_; }
    bool subStreamMode() const { return subStreamMode_; }
    uint32_t chunkSize() const { return decoder_.chunkSize; }
    // Room the receive buffer holds: unconsumed bytes plus what the read in progress may bring.
    size_t receiveBufferSize() const { return receiveBuffer_.size(); }

  private:
    struct Network;
    using ResultHandler = std::function<int(const std::string& name, rtmfplib::amf::amf_reader& reader)>;

    void rawSessionProc();
    void resolve();
    void connectNext();
    void startHandshake();
    void startRead();
    void onRead(int error, size_t bytes);
    void closeSocket();
    void packetDecodeProc();

    void write(const rtmp::Buffer& buffer);
    void writeNext();
    void sendMessage(uint32_t chunkStreamId, uint8_t typeId, uint32_t messageStreamId,
                     const std::vector<uint8_t>& payload);
    void sendConnect();
    void sendCreateStream();
    void sendPlay();
    void sendUserControl(uint16_t event, const std::vector<uint8_t>& data);
    void sendSubStreamMask();

    rtmp::Buffer assignBuffer() override;
    bool onMessage(rtmp::ChunkStream& stream) override;
    void onNewChunkStream(uint32_t chunkStreamId) override;
    void onInterruptedMessage(uint32_t assembled, uint32_t remaining) override;
    void onWrongSize(uint32_t expected, uint32_t have) override;

    void onUserControl(const uint8_t* payload, uint32_t length);
    void onMediaMessage(rtmp::ChunkStream& stream, int32_t subStream);
    void onDataMessage(const uint8_t* payload, uint32_t length);
    void onCommandMessage(const uint8_t* payload, uint32_t length);
    int onConnectResult(const std::string& name, rtmfplib::amf::amf_reader& reader);
    int onCreateStreamResult(const std::string& name, rtmfplib::amf::amf_reader& reader);

    std::unique_ptr<Network> network_;
    State state_ = Idle;
    std::vector<uint8_t> receiveBuffer_;
    size_t consumed_ = 0;
    size_t received_ = 0;
    size_t need_ = 0;
    std::list<rtmp::Buffer> sendQueue_;
    bool writeIdle_ = true;
    rtmp::ChunkDecoder decoder_;
    int64_t transactionId_ = 0;
    ResultHandler resultHandler_;
    int result_ = 0;
    int32_t streamId_ = 0;
    uint16_t subStreamMask_ = 0;
    bool subStreamMode_ = false;
    uint16_t subStreamFirstId_ = 0;
    uint16_t subStreamLastId_ = 0;
    int32_t timestampDelta_ = 0;
    logic::base::Media* media_ = nullptr;
    core::tarnel::Url url_;
    std::string rawUrl_;
};

}  // namespace protocol::cdn
