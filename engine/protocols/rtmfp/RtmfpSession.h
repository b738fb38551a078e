#pragma once
// One RTMFP peer of a channel: the session over one peer stream that the manager admitted. Pieces are
// traded through "pipeprocess" calls whose argument carries an AMF3 pipe message (client identity,
// piece ranges, requests and answers). The peer identifies itself with its first message; only known
// client types are kept. A peer that overruns the list and size limits, answers with pieces it was not
// asked for or with pieces that fail verification, is dropped and counted, and what it sent never
// reaches the channel. A real-time stream's sub-streams travel over the same stream: "rtlstream" calls
// carry the stream control both ways and raw messages carry the media frames.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/protocols/base/Message.h"
#include "engine/protocols/base/Session.h"
#include "engine/protocols/base/StreamControlRequest.h"
#include "engine/protocols/rtmfp/RtmfpManager.h"
#include "source/client/source/peer_session.h"
#include "source/rtmfpcomm/source/amf_values.h"

namespace logic::base {
class Media;
}

namespace protocol::rtmfp {

struct PipeMessage;

class Session : public base::Session, public rtmfplib_client::rawmessage_handler {
  public:
    // Items of one list a peer may announce in one message, and bytes of one message or one piece.
    static constexpr uint32_t kMaxListItems = 10000;
    static constexpr uint32_t kMaxPacketBytes = 10239999;
    // Silent ticks before the peer is timed out, and the tick period.
    static constexpr int32_t kMaxIdleTicks = 15;
    static constexpr int32_t kTickMilliseconds = 3000;

    // Why a peer was dropped, counted per session and process-wide.
    enum class Fault { kOversized, kUnrequested, kCorrupt };

    // Receives one "pipeprocess" or "rtlstream" call and hands its argument object on.
    class Invoker : public rtmfplib_client::farpeer_invoke_handler {
      public:
        explicit Invoker(std::function<void(rtmfplib::amf::amf_object&)> handler)
            : handler_(std::move(handler)) {}
        int param_count() override { return 1; }
        rtmfplib::amf::amf_type_base* assign_param(int index,
                                                   rtmfplib::amf::amf_serialize_runtime* rt) override;
        void call(int count, rtmfplib::amf::amf_type_base** values) override;

      private:
        std::function<void(rtmfplib::amf::amf_object&)> handler_;
        std::unique_ptr<rtmfplib::amf::amf_object> argument_;
    };

    Session(Manager& owner, rtmfplib_client::peer_stream* stream);
    ~Session() override;

    bool open() override;
    bool close() override;
    bool sendMessage(const base::Message& message) override;
    bool sendStreamFrames(const base::StreamFrameBatch& batch) override;
    bool sendStreamControl(const base::StreamControlRequest& request) override;
    bool isConnected() const override { return stream_ != nullptr; }
    void on_raw_message(uint32_t timestamp, uint8_t type, uint32_t length, const uint8_t* bytes) override;

    // Closes the stream as detached and hands it to the manager, which releases it.
    rtmfplib_client::peer_stream* detachStream();
    const PeerId& peerId() const { return peerId_; }
    // Reads one pipe message (the AMF3 object inside a "pipeprocess" call's byte array).
    void onPipeBytes(const uint8_t* bytes, size_t length);
    void tick();

    int32_t idleTicks() const { return idleTicks_; }
    const base::Message& message() const { return message_; }
    int32_t birthTime() const { return birthTime_; }
    // The sub-stream the peer named in its last hello.
    int32_t subStream() const { return subStream_; }
    bool receiving() const { return receiving_; }
    uint64_t faults() const { return faults_; }
    // Peers dropped for overrunning the limits or for unrequested pieces, since the process started.
    static uint64_t droppedPeers();

  private:
    void onPipeCall(rtmfplib::amf::amf_object& call);
    void onStreamControl(rtmfplib::amf::amf_object& control);
    void attachSink(logic::base::Media* sink);
    void onPipeMessage(PipeMessage& pipe);
    // False when a list broke the limits or a piece was not asked for or fails verification.
    bool takeRanges(PipeMessage& pipe);
    bool takeItems(PipeMessage& pipe);
    void sendPipe(const base::Message* content);
    void drop(Fault fault, const char* what);
    // False when the playlist knows the piece and the bytes do not match its size or checksum.
    bool pieceVerifies(int32_t type, int64_t id, const uint8_t* data, size_t length) const;
    void armTick();

    Manager& owner_;
    rtmfplib_client::peer_stream* stream_ = nullptr;
    PeerId peerId_{};
    bool messageFlag_ = false;
    std::unique_ptr<base::Timer> tickTimer_;
    int32_t idleTicks_ = 0;
    int32_t quiet_ = 0;
    // What the channel hears of the peer's last message: ranges only when it brought some, since the
    // channel takes every announcement as new (it answers with its own and schedules anew).
    base::Message message_;
    // The peer's piece ranges as it last announced them, of both kinds.
    std::vector<base::MessageRange> announced_;
    int32_t birthTime_ = 0;
    std::string peerTypeText_;
    std::string peerPlayType_;
    // Pieces asked of this peer and not yet answered: (piece type, piece id).
    std::set<std::pair<int32_t, int64_t>> asked_;
    uint64_t faults_ = 0;
    rtmfplib::amf::amf_serialize_runtime pipeRuntime_;
    rtmfplib::amf::amf_serialize_runtime callRuntime_;
    // Where the peer's media frames go while receiving; the channel's, not owned.
    logic::base::Media* sink_ = nullptr;
    // Unset until a sink with such a track is attached; the sink refuses a track it does not know.
    int32_t videoTrack_ = -1;
    int32_t audioTrack_ = -1;
    // No sub-stream until the peer's hello names one.
    int32_t subStream_ = 0xFFFF;
    bool receiving_ = false;
    std::unique_ptr<Invoker> pipeInvoker_;
    std::unique_ptr<Invoker> streamInvoker_;
};

}  // namespace protocol::rtmfp
