#pragma once
// The real-time stream channel: relays one live RTMP stream, played by its CDN sessions and, split
// into sub-streams, by peers, to the local outputs (TS and FLV over HTTP, RTP for RTSP). It answers
// the player with an SDP description once the codec configuration is known, merges each track's
// payloads by time, holds them back by a fixed delay and dispatches them in time order to the outputs.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/channels/base/SourceChannel.h"
#include "engine/channels/rtlstream/MetadatafromRTMP.h"
#include "engine/channels/rtlstream/RTMPSourceForMultiMediaAdapter.h"
#include "engine/channels/rtlstream/SubStreams.h"

namespace logic::rtlstream {

class Channel : public logic::base::SourceChannel,
                public MetadatafromRTMP,
                public RTMPSourceForMultiMediaAdapter,
                private SubStreamHost,
                public SubStreams {
  public:
    static constexpr uint32_t kDispatchDelay = 1800;
    static constexpr uint32_t kCacheHorizon = 30000;
    static constexpr int32_t kMetaTimeout = 10000;
    // The playlist version tag the P2P group id of a stream ends with.
    static constexpr const char* kPlaylistVersionTag = "1.3m3u8_12272000";

    using TimedPayload = std::pair<uint64_t, logic::base::PayloadBuffer>;
    struct TrackQueue {
        // Keyed by extended timestamp; a second payload of the same time is dropped.
        std::map<uint64_t, logic::base::PayloadBuffer> subStreamPayloads;
        // Payloads that came without a sub-stream, in time order.
        std::list<TimedPayload> sourcePayloads;
        // The upload sub-stream's payloads, at most the cache horizon long.
        std::list<TimedPayload> uploadCache;
        // Low 32 bits: the last RTMP timestamp; high 32 bits: how often it wrapped.
        uint64_t newestTimestamp = 0;
        int64_t nextDispatchTime = 0;
        uint32_t samplingInterval = 0;
    };

    Channel(const std::string& channelUrl, Services services, logic::base::EventListener* listener);
    ~Channel() override;

    // Whether the manager opens an address as a real-time stream: the setting is on and the address
    // is "rtmp", or it is a live address whose "scheme" parameter names "rtmp".
    static bool isRealTimeRequest(const std::string& url, const json::Value& params, bool enabled);
    // The maker for the manager: real-time addresses become real-time channels, the rest go to `other`.
    static logic::base::ChannelMaker maker(Services services, logic::base::ChannelMaker other);

    bool open() override;
    void close() override;
    void requestMeta() override;
    bool onMetaReady() override;
    void schedule(bool shareOnly) override;
    void onTimer(int32_t tag, protocol::base::Timer& timer, int error) override;
    void onProtocolSessionOpen(const std::shared_ptr<protocol::base::Session>& session) override;
    void onProtocolSessionClose(const std::shared_ptr<protocol::base::Session>& session) override;
    void onProtocolSessionStreamStatus(const std::shared_ptr<protocol::base::Session>& session,
                                       const protocol::base::StreamControlEvent& status) override;
    void attachOutput(logic::base::Media* output, bool remove) override;
    // The SDP answer keeps its own content type.
    void settleContentType() override {}

    // What the stream's sources deliver to.
    bool supportSubStream(int32_t count, const logic::base::SubStreamDetails* details) override;
    bool isMultiThreaded() const override { return false; }
    bool wantsPayloadBuffer() const override { return true; }
    void setChannels(int count, const uint32_t* codes) override;
    void setSubStreamCnt(int32_t count, const logic::base::SubStreamDetails* details) override;
    void updateMeta(int channelIndex, const uint8_t* bytes, size_t length) override;
    void updateMeta(const uint8_t* bytes, size_t length) override;
    void pushPayload(const logic::base::PayloadBuffer& buffer, int channelIndex, int64_t timestamp,
                     int32_t subStream) override;
    void pushPayload(const uint8_t* bytes, size_t length, int channelIndex, int64_t timestamp,
                     int32_t subStream) override;

    // The metadata of both descriptions: the tracks announced all have their codec configuration.
    bool tryInit();
    // Hands the track's payloads due by `time` to the outputs; the time the next one is due.
    int64_t dispatchTrack(size_t track, int64_t time);
    void onSampleDispatch(uint32_t stage);

    std::string streamId;
    bool debugLink = false;
    uint64_t newestTimestamp = 0;
    uint64_t lastDetectionTimestamp = 0;
    uint32_t dispatchDelay = kDispatchDelay;
    uint32_t cacheHorizon = kCacheHorizon;
    uint32_t largestSamplingInterval = 0;
    std::vector<TrackQueue> trackQueues;
    uint32_t dispatchStage = 0;
    int64_t stageTimestamp = 0;
    int64_t stageClock = 0;

    int64_t now() const override { return SourceChannel::now(); }

  private:
    // What the sub-stream bookkeeping asks of the channel.
    logic::base::Media* adapter() override { return this; }
    std::list<std::shared_ptr<logic::base::Peer>>& stableList() override { return stablePeers; }
    std::list<std::shared_ptr<logic::base::Peer>>& candidateList() override { return otherPeers; }
    bool oldestUploadTimestamp(size_t track, uint64_t& timestamp) const override;
    uint64_t streamNewest() const override { return newestTimestamp; }
    void onDetected() override { lastSegmentRequestTime = now(); }
    void postInvestigation() override { postSchedule(false); }
    void refreshCdn() override;
    // Puts "tm" (server time + 300 s) and its "key" into the play URL's query.
    void signStreamQuery();
    int64_t& scheduleTime() override { return scheduleTimes[0]; }
    void sampleStatistics() override;
    void countUpload(int64_t bytes) override;
    void armInvestigation(int32_t milliseconds) override;

    // Appends the SDP part of a description with its control line; empty without a description.
    std::string sdpPart(bool video) const;
    void extendTimestamp(TrackQueue& queue, int64_t timestamp, int32_t subStream);
    void countSourceBytes(int64_t bytes);

    bool metaTimerArmed_ = false;
    std::unique_ptr<protocol::base::Timer> dispatchTimer_;
    std::unique_ptr<protocol::base::Timer> investigationTimer_;
};

}  // namespace logic::rtlstream
