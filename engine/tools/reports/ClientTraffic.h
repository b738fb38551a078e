#pragma once
// A channel's traffic counters for one report period: bytes per source and peer kind, discarded and
// uploaded bytes, checksum results, P2P node and session averages, CDN download timings and buffer
// figures. A flush sends them as one traffic report and starts a new period.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/tools/reports/ClientBase.h"

namespace json {
class Value;
}

namespace tools::collector {

class ClientTraffic : public ClientBase {
  public:
    // Sources of downloaded bytes and protocols of samples and uploads.
    enum Source { kCdn = 1, kRtmfp = 2, kWebsocket = 3, kWebrtc = 4, kDiskCache = 5 };
    // Peer kinds; any other value counts as a PC.
    enum PeerKind { kTv = 2, kBox = 3, kMobile = 4 };

    ClientTraffic();
    void reset() override;
    void buildCommonFields(ReportClient& client, core::tarnel::Url& url) override;
    virtual void resetNodeStats();

    void addSample(ReportClient& client, int protocol, int sessions, bool flushNow);
    void addDownload(ReportClient& client, int source, int peerKind, int64_t bytes, bool flushNow);
    void addDiscarded(ReportClient& client, int source, int64_t bytes, bool flushNow);
    void addUpload(ReportClient& client, int protocol, int64_t bytes, bool flushNow);
    void addChecksum(ReportClient& client, int source, int64_t successes, int64_t errors, bool flushNow);
    void addHttpInfo(ReportClient& client, const std::shared_ptr<CDNQuality>& quality, bool flushNow);
    void flush(ReportClient& client);

    void appendLoad(std::string& text);
    void appendHttpInfoList(ReportClient& client, std::string& body) const;
    void toJson(json::Value& out) const;
    void takeJson(ReportClient& client, json::Value& out);

    // Per peer kind: PC, TV, box, mobile.
    struct PeerBytes {
        int64_t total = 0;
        int64_t pc = 0;
        int64_t tv = 0;
        int64_t box = 0;
        int64_t mobile = 0;
        void add(int peerKind, int64_t bytes);
    };
    // Averages of one P2P protocol's samples.
    struct Averages {
        double avgNodes = 0, avgSessions = 0, totalNodes = 0, totalSessions = 0;
        uint64_t nodeTimes = 0, sessionTimes = 0;
    };

    bool playing = true;
    int64_t downloadSizeFromCdn = 0;
    PeerBytes rtmfp;
    PeerBytes websocket;
    int64_t diskCacheBytes = 0;
    int64_t discardedFromCdn = 0;
    int64_t discardedFromP2P = 0;
    Averages rtmfpStats;
    Averages websocketStats;
    Averages webrtcStats;
    std::string trackerServerIp;
    int32_t trackerServerPort = 0;
    std::string rtmfpServerIp;
    int32_t rtmfpServerPort = 0;
    int64_t uploadSizeByRtmfp = 0;
    int64_t uploadSizeByWebsocket = 0;
    int64_t uploadSizeByWebrtc = 0;
    int64_t checksumSuccessCount = 0;
    int64_t checksumErrorsByCdn = 0;
    int64_t checksumErrorsByRtmfp = 0;
    int64_t checksumErrorsByWebsocket = 0;
    int64_t checksumErrorsByUnknown = 0;
    PeerBytes webrtc;
    bool updated = false;
    bool nodesReset = true;
    int64_t updateTime = 0;
    int64_t lastFlushTime = 0;
    int32_t errcnt = 0;
    int32_t bufferLength = 0;
    int32_t cachedAheadLength = 0;
    // Set by the channel once it has served media data to the player ("pstat").
    int32_t playStarted = 0;
    std::vector<std::shared_ptr<CDNQuality>> httpInfos;
};

}  // namespace tools::collector
