#pragma once
// The video-on-demand channel: a finite, seekable playlist served as HLS (or a redirect to a single
// media file), its urgent segment following the player's real playing time, and piece requests over
// the CDN nodes and the peers within a budget of media time and bucket space.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/channels/base/SourceChannel.h"

namespace logic::vod {

class Channel : public logic::base::SourceChannel {
  public:
    // The maker's default scheduling host, used in direct meta mode; a setting.
    static inline std::string defaultSchedulingHost = "gslb.tovik.example";

    Channel(const std::string& channelUrl, Services services, logic::base::EventListener* listener);

    // The maker of vod channels for the manager: applies the open parameters and opens them.
    static logic::base::ChannelMaker maker(Services services);

    bool open() override;
    bool onMetaReady() override;
    std::optional<bool> wholeLocalPlaylistNames() const override { return false; }
    void schedule(bool shareOnly) override;
    void onTimer(int32_t tag, protocol::base::Timer& timer, int error) override;
    void onPlayerSegment(bool playerAsked, int64_t segmentId) override;
    int64_t seek(int64_t milliseconds) override;
    void startFarDownload(int64_t segmentId) override;
    std::shared_ptr<core::storage::Bucket> getBucket() const override;
    int64_t stableWindow() const override;

    int64_t urgentClock = 0;
    int64_t urgentMediaTime = 0;
    int64_t lastPlayerSegmentId = -1;

  private:
    // Stable request messages sent so far.
    int64_t stableMessages_ = 0;
    // Where and when the player started this play (its first request, or its last jump).
    int64_t playStartIndex_ = -1;
    int64_t playStartTime_ = 0;

    // A segment of the play's first few past the player's latest request that the CDN leaves to the
    // peers: while peers hold all its missing pieces, or, with the peer protocols open, until the first
    // peer says what it holds, for an urgent size at most. The player's request for it takes it back to
    // the CDN.
    bool leftToPeers(int64_t now, size_t index, const core::tarnel::MetaSegment& segment) const;
    // Whether some peer has told what it holds.
    bool heardFromPeers() const;
    // Whether a peer that has not timed out too often holds the piece.
    bool heldByPeers(const core::tarnel::MetaPiece& piece) const;
    // Whether this channel leads its swarm: it has heard from its peers and none holds a piece of the
    // segments from `index` on, past its CDN window.
    bool leadsPeersFrom(size_t index) const;
    // How far past the player the other peers are asked for segments (media milliseconds).
    int64_t otherWindow() const;

    int32_t stablePass(int64_t now, int64_t start);
    int32_t otherPass(int64_t now, int64_t start);
    // Requests the incomplete pieces of the segment from the stable peer into `message`; false once a
    // piece still in flight from a stable peer was met (no later segment is walked then). With
    // `sparePeerPieces`, a piece another peer was asked for and is still due to send is left to it.
    bool requestStablePieces(int64_t now, const std::shared_ptr<logic::base::Peer>& peer,
                             core::tarnel::MetaSegment& segment, protocol::base::Message& message,
                             int64_t& offset, size_t limit, bool sparePeerPieces);
    // Whether one other peer alone was asked for the piece and is still within the time it is given
    // before it is asked again elsewhere.
    bool dueFromOtherPeer(int64_t now, const core::tarnel::MetaPiece& piece,
                          const core::tarnel::MetaSegment& segment) const;
};

}  // namespace logic::vod
