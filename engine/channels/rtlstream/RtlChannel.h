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

namespace logic::rtlstream {

class Channel : public logic::base::SourceChannel,
                public MetadatafromRTMP,
                public RTMPSourceForMultiMediaAdapter {
  public:
    static constexpr uint32_t kDispatchDelay = 1800;
    static constexpr uint32_t kCacheHorizon = 30000;
    static constexpr uint32_t kInvestigationPeriod = 1800;
    static constexpr int32_t kMetaTimeout = 10000;
    static constexpr int32_t kNoUploadSubStream = 0xffff;
    // The playlist version tag the P2P group id of a stream ends with.
    static constexpr const char* kPlaylistVersionTag = "1.3m3u8_12272000";

    // One sub-stream: who feeds it and how far it got.
    struct StreamStatus : public logic::base::Media {
        // Empty while the stable peer feeds the sub-stream.
        std::shared_ptr<logic::base::Peer> peer;
        int64_t newestTimestamp = 0;
        uint32_t periodsBehind = 0;
        bool detecting = false;
    };
    // A running probe of a candidate peer for one sub-stream.
    class PeerDetector;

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
    // Asks the first stable peer for the whole stream, and to leave the sub-streams that have peers.
    void activateFirstStablePeer();

    std::string streamId;
    bool debugLink = false;
    int64_t lastCdnRefresh = 0;
    int64_t lastLimitAnnouncement = 0;
    uint64_t newestTimestamp = 0;
    uint64_t lastDetectionTimestamp = 0;
    uint32_t subStreamCount = 0;
    uint32_t maxDetectors = 0;
    int32_t uploadSubStream = kNoUploadSubStream;
    uint32_t uploadLimit = 0;
    uint32_t readyTrackMask = 0;
    uint32_t dispatchDelay = kDispatchDelay;
    uint32_t cacheHorizon = kCacheHorizon;
    uint32_t largestSamplingInterval = 0;
    uint32_t detectionFactor = 1;
    uint32_t detectionPeriod = kDispatchDelay / 1 + 2;
    int32_t maxTimeouts = 3;
    uint32_t retryDelay = 60000;
    uint32_t passedValidity = 120000;
    std::vector<std::shared_ptr<StreamStatus>> subStreams;
    std::list<std::shared_ptr<logic::base::Peer>> uploadPeers;
    std::list<std::shared_ptr<PeerDetector>> detectors;
    std::vector<TrackQueue> trackQueues;
    uint32_t dispatchStage = 0;
    int64_t stageTimestamp = 0;
    int64_t stageClock = 0;
    uint64_t investigationState = 0;
    int64_t lastInvestigation = 0;

  private:
    // Appends the SDP part of a description with its control line; empty without a description.
    std::string sdpPart(bool video) const;
    void extendTimestamp(TrackQueue& queue, int64_t timestamp, int32_t subStream);
    void countSourceBytes(int64_t bytes);

    std::unique_ptr<protocol::base::Timer> dispatchTimer_;
    std::unique_ptr<protocol::base::Timer> investigationTimer_;
};

}  // namespace logic::rtlstream
