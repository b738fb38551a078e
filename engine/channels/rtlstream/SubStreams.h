#pragma once
// Who feeds each sub-stream of a real-time stream. The first stable (CDN) peer feeds every sub-stream
// that has no peer of its own; a candidate peer that announces a sub-stream is probed first and, once
// it keeps up, takes that sub-stream over, after which the stable peer leaves it. A periodic
// investigation expires, probes, applies and drops peers and rotates stable peers that fall behind.
// On the upload side, peers that ask for this node's own sub-stream get each of its payloads.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/protocols/base/Media.h"
#include "engine/protocols/base/StreamControlRequest.h"

namespace protocol::base {
class Session;
}

namespace logic::base {
class Peer;
}

namespace logic::rtlstream {

// What the sub-stream bookkeeping needs of its channel.
class SubStreamHost {
  public:
    virtual int64_t now() const = 0;
    // The Media every sub-stream is delivered to.
    virtual logic::base::Media* adapter() = 0;
    // The base channel's stable (CDN) peers and other (P2P) peers.
    virtual std::list<std::shared_ptr<logic::base::Peer>>& stableList() = 0;
    virtual std::list<std::shared_ptr<logic::base::Peer>>& candidateList() = 0;
    // Ms on the extended timestamp scale; none when the track's upload cache is empty.
    virtual bool oldestUploadTimestamp(size_t track, uint64_t& timestamp) const = 0;
    // The stream's newest extended timestamp.
    virtual uint64_t streamNewest() const = 0;
    // The stream has been fed: the base's segment request time moves on.
    virtual void onDetected() = 0;
    // Runs the investigation again soon, for all peers.
    virtual void postInvestigation() = 0;
    // Asks for the CDN nodes again.
    virtual void refreshCdn() = 0;
    // The base's first schedule time, and the statistics sample taken with it.
    virtual int64_t& scheduleTime() = 0;
    virtual void sampleStatistics() = 0;
    // Bytes sent to peers, counted as RTMFP traffic.
    virtual void countUpload(int64_t bytes) = 0;
    virtual void armInvestigation(int32_t milliseconds) = 0;

  protected:
    ~SubStreamHost() = default;
};

class SubStreams {
  public:
    static constexpr int32_t kNoUploadSubStream = 0xffff;
    static constexpr uint32_t kDispatchDelay = 1800;
    static constexpr int64_t kCdnRefreshMicroseconds = 5000000;

    // One sub-stream: who feeds it and how far it got.
    struct StreamStatus : public logic::base::Media {
        // Empty while the stable peer feeds the sub-stream.
        std::shared_ptr<logic::base::Peer> peer;
        int64_t newestTimestamp = 0;
        uint32_t periodsBehind = 0;
        bool detecting = false;
    };

    // A running probe of a candidate for one sub-stream: what the candidate sends is used like any
    // other sub-stream data, and the probe remembers how recent it is.
    class PeerDetector : public logic::base::Media {
      public:
        PeerDetector(SubStreams& owner, logic::base::Media* sink);
        bool supportSubStream(int32_t count, const logic::base::SubStreamDetails* details) override;
        bool isMultiThreaded() const override;
        bool wantsPayloadBuffer() const override;
        using logic::base::Media::pushPayload;
        void pushPayload(const logic::base::PayloadBuffer& buffer, int channelIndex, int64_t timestamp,
                         int32_t subStream) override;
        // Ends the probe: the candidate is told to stop.
        void stop(int32_t value) override;

        std::shared_ptr<logic::base::Peer> peer;
        uint32_t newestTimestamp = 0;

      private:
        SubStreams& owner_;
        logic::base::Media* sink_;
    };

    explicit SubStreams(SubStreamHost& host);

    // Sets the sub-stream count once the source announces it; an upload sub-stream outside the count
    // becomes a random one inside it.
    void init(uint32_t count);

    void addPeerDetector(const std::shared_ptr<logic::base::Peer>& candidate);
    // Judges running probes and lagging sub-streams against the stream's newest timestamp.
    void detectionCheck(uint64_t newest, bool forced);
    bool applyPeer(const std::shared_ptr<logic::base::Peer>& candidate);
    void dropPeer(size_t index);
    void rotateStablePeers();
    void activateFirstStablePeer();
    // The investigation, run every dispatch delay; `shareOnly` leaves out the stall and CDN checks.
    void schedule(bool shareOnly);

    // A session of the channel opened, after the base has added its peer.
    void onStableOpened(bool hadStable);
    void onCandidateOpened(const std::shared_ptr<protocol::base::Session>& session);
    // A session closes: returns the sub-stream its candidate fed (-1 none), to drop once the base
    // has removed the peer.
    int32_t onClosing(const std::shared_ptr<protocol::base::Session>& session);
    void onStreamStatus(const std::shared_ptr<protocol::base::Session>& session,
                        const protocol::base::StreamControlEvent& event);
    // A payload of the upload sub-stream goes to every upload peer.
    void upload(const logic::base::PayloadBuffer& payload, int track, uint32_t timestamp);

    StreamStatus* status(int32_t index);
    bool everyTrackReady() const;

    uint32_t subStreamCount = 0;
    std::vector<std::shared_ptr<StreamStatus>> subStreams;
    // Peers served the upload sub-stream.
    std::list<std::shared_ptr<logic::base::Peer>> uploadPeers;
    std::list<std::shared_ptr<PeerDetector>> detectors;

    int32_t uploadSubStream = kNoUploadSubStream;
    uint32_t uploadLimit = 0;
    uint32_t maxDetectors = 0;
    uint32_t readyTrackMask = 0;
    uint32_t detectionFactor = 1;
    uint32_t detectionPeriod = kDispatchDelay / 1 + 2;
    int32_t maxTimeouts = 3;
    uint32_t retryDelay = 60000;
    uint32_t passedValidity = 120000;
    uint64_t investigationState = 0;
    int64_t lastInvestigation = 0;
    int64_t lastCdnRefresh = 0;
    int64_t lastLimitAnnouncement = 0;

  private:
    bool request(const std::shared_ptr<logic::base::Peer>& peer, uint32_t type, uint32_t timestamp,
                 uint32_t subStream, logic::base::Media* media, bool flag);
    void hello(const std::shared_ptr<logic::base::Peer>& peer, bool available);
    std::shared_ptr<logic::base::Peer> candidateOf(
        const std::shared_ptr<protocol::base::Session>& session) const;
    bool isUploadPeer(const std::shared_ptr<logic::base::Peer>& peer) const;
    // Takes the probe out and frees its sub-stream for the next one.
    void removeDetector(std::shared_ptr<PeerDetector> detector, int32_t index);

    SubStreamHost& host_;
};

}  // namespace logic::rtlstream
