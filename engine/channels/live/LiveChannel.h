#pragma once
// The live channel: a sliding window over a live HLS source, reloaded every few seconds, its local
// playlist kept a set time behind the live edge, with fail-over of the playlist source, a grace time
// for a change of programme and piece requests that pre-fetch at random so that peers have sources.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/channels/base/SourceChannel.h"

namespace core::tarnel {
class MetaData;
}

namespace logic::live {

class Channel : public logic::base::SourceChannel {
  public:
    // The maker's scheduling host, used in direct meta mode; a setting.
    static inline std::string defaultSchedulingHost = "gslb.tovik.example";

    Channel(const std::string& channelUrl, Services services, logic::base::EventListener* listener);
    ~Channel() override;

    // Whether the manager opens an address as live: a "stream" open parameter above 0 or a
    // "stream_id" in the play URL.
    static bool isLiveRequest(const std::string& url, const json::Value& params);
    // The maker for the manager: live addresses become live channels, the rest go to `other`.
    static logic::base::ChannelMaker maker(Services services, logic::base::ChannelMaker other);

    bool open() override;
    void close() override;
    void requestMeta() override;
    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;
    void onPlayerSegment(bool playerAsked, int64_t segmentId) override;
    std::shared_ptr<core::storage::Bucket> getBucket() const override;
    int64_t stableWindow() const override;
    bool onMetaReady() override;
    void schedule(bool shareOnly) override;
    void onTimer(int32_t tag, protocol::base::Timer& timer, int error) override;
    void stateReport(const json::Value& params, json::Value& out) const override;
    // Each answer to the player carries the window as it stands at that moment.
    void settleContentType() override;

    // Writes the live query parameters and the "tm"/"key" signature, keyed by the address's
    // "splatid" in the manager's stream key table, into the play URL; an existing signature stays
    // unless forced.
    void signStreamUrl(bool force);
    // Start of the local playlist window, in seconds of the source's clock.
    int64_t livePseudoPlayTime() const;
    void reloadMeta();
    bool parseReloadedMeta(const core::tarnel::HttpDownloader& reply);
    void removeExpiredSegments();
    void switchMetaSource();

    int32_t scheduleStablePeer(int64_t urgent);
    int32_t scheduleOtherPeers(int64_t urgent);
    int32_t randomFetch(int64_t urgent);

    int32_t livePlayOffset = 120;
    int64_t livePlayMaxTimeLength = 200;
    bool liveSkipComputed = false;
    int32_t liveSkipSegmentTime = 0;
    uint32_t liveMetaRefreshInterval = 3000;
    uint32_t liveMetaFailCount = 0;
    int32_t liveSfTime = -1;
    int64_t livePlayerShift = 0;
    int64_t liveCurrentTime = 0;
    int64_t liveStartTime = 0;
    int64_t liveAbTimeShift = 0;
    int64_t liveNowPlayOffset = 0;
    int64_t liveTimeBase = 0;
    int64_t liveLastReloadTime = 0;
    int64_t liveNewestSegmentTime = 0;
    int64_t liveRandomFetchIndex = 0;
    int64_t liveProgramChangeTime = 0;
    std::string liveStreamId;
    std::string liveMetaUrl;
    std::string liveReloadUrl;
    // Set when the latest reload replaced the programme (a new P2P group).
    bool liveGroupChanged = false;

  private:
    std::string buildMetaUrl(int64_t at) const;
    // The playlist address of `at`, with the engine signature for the maker's own platform.
    std::string signedMetaUrl(int64_t at) const;
    void rebuildLocalPlaylist();

    bool ownPlatform_ = true;
    std::unique_ptr<protocol::base::Timer> liveReloadTimer_;
    std::unique_ptr<core::tarnel::MetaData> liveBackupMeta_;
    std::shared_ptr<core::tarnel::HttpDownloader> reloadDownloader_;
};

}  // namespace logic::live
