#pragma once
// The request context of one channel: its play URL and parameters, the options it was opened with,
// the GSLB reply and client location, P2P and CDN tuning, server addresses and the GSLB outcome.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "engine/front/json/Value.h"
#include "engine/transport/Url.h"

namespace core::tarnel {

class Enviroment;

class Context {
  public:
    // Working counters of a channel's GSLB requests.
    struct GslbWorkValues {
        int32_t requests = 0;
        int32_t failures = 0;
        int32_t reloads = 0;
    };

    Context() = default;
    virtual ~Context() = default;

    void loadUrlParams(const Url& url, const Enviroment& settings);
    void applyOpenParams(const json::Value& openParameters, const json::Value& customParameters,
                         const std::map<std::string, std::string>& headers);
    void loadProtectionParams(const std::string& playUrlText, const std::string& secondUrlText);
    void loadGslbResponse(const json::Value& reply, bool keepNodeList);
    void resetP2pState();
    void toJson(json::Value& out) const;

    // The most a download speed ratio may be; the settings' own value is bound the same.
    static constexpr double kMaxSpeedRatio = 1e6;
    // A speed ratio as a request, a reply or a stored task gives it, within -1 (none) and the most;
    // what is not a number reads as none.
    static double boundedSpeedRatio(const json::Value& value);
    // A count of concurrent sessions within -1 (all) and 1000.
    static int32_t boundedConcurrents(const json::Value& value);

    Url playUrl;
    json::Value gslbResponse;
    json::Value selectorResponse;
    json::Value openParams;
    bool debug = false;
    std::string streamId;
    std::string moduleVersion;
    std::string deviceType;
    std::string osType;
    std::string playType;
    std::string platformId;
    std::string subPlatformId;
    std::string videoType;
    std::string videoFormat = "lm3u8";
    std::string appUuid;
    std::string ch;
    std::string custid;
    std::string userAgent;
    std::string addtionalParam1;
    std::string addtionalParam2;
    std::string addtionalParam3;
    std::string extraQuery;
    int32_t terminalType = 1;
    int32_t httpInfoLength = 1000;
    int32_t statReportInterval = 60;
    int32_t specialPlayerTimeOffset = 0;
    int32_t specialPlayerTimeLimit = 0;
    bool liveStorageMemoryOnly = false;
    bool vodStorageMemoryOnly = false;
    bool cdnKeepAlive = true;
    int32_t qos = 0;
    std::string channelId;
    int32_t isp = 0;
    int32_t country = 0;
    int32_t province = 0;
    int32_t city = 0;
    int32_t area = 0;
    std::string countryCode;
    std::string geo;
    std::string geoName;
    std::string clientIp;
    std::string gslbServerIp;
    std::string metaServerIp;
    std::string prel;
    int32_t p2pFlagValue = 1;
    double p2pFetchRate = 0.1;
    int32_t p2pMaxPeers = 10;
    int32_t p2pUrgentSize = 10;
    int32_t p2pCountValue = 10;
    bool p2pSwitchA = true;
    bool force = false;
    bool p2pUploadEnabled = true;
    bool p2pUploadLimit = false;
    int32_t p2pUploadThrottleInit = 50000;
    int32_t p2pUploadThrottleAverage = 120000;
    int32_t p2pUploadMaxReserved = 30000;
    bool p2pUrgentUploadEnabled = false;
    std::string p2pPeerId;
    std::string p2pRtmfpPeerId;
    std::string p2pWebsocketPeerId;
    std::string p2pWebrtcPeerId;
    int32_t p2pIntervalA = 5;
    int32_t hbInterval = 30;
    int32_t p2pShareRangeInterval = 5;
    int32_t p2pMaxParallelRequestPieces = 20;
    int32_t p2pMaxUrgentRequestPieces = 1;
    double cdnSlowThresholdRate = 1.0;
    bool cdnDisabled = false;
    bool cdnMultiRequest = true;
    int32_t cdnMultiMaxHost = 15;
    int32_t cdnStartTime = 0;
    int32_t playingPosition = 0;
    double downloadSpeedRatio = -1.0;
    bool protocolCdnDisabled = false;
    bool protocolRtmfpDisabled = false;
    bool protocolWebsocketDisabled = false;
    bool protocolWebrtcDisabled = false;
    std::string selectorServerHost;
    std::string gatherServerHost;
    std::string rtmfpServerHost;
    std::string trackerServerHost;
    int64_t selectorConnectedTime = 0;
    int64_t rtmfpServerConnectedTime = 0;
    int64_t gatherServerConnectedTime = 0;
    int64_t trackerServerConnectedTime = 0;
    int64_t webrtcServerConnectedTime = 0;
    int32_t cdnTotalNodeCount = 0;
    int32_t rtmfpTotalNodeCount = 0;
    int32_t websocketTotalNodeCount = 0;
    int32_t webrtcTotalNodeCount = 0;
    int64_t upnpMapCompleteTime = 0;
    int64_t openTime = 0;
    bool upnpMapSuccess = false;
    int32_t ccid = 0;
    int32_t upnpMappedInPort = 0;
    int32_t upnpMappedOutPort = 0;
    std::string upnpMappedAddress;
    std::string qlbv, qldg, qlst, qlsv, qltm;
    std::string uid, token, cid, pid, vid, station, zid, payff, liveid;
    GslbWorkValues gslbWorkValues;
    int32_t gslbServerResponseCode = 0;
    int32_t gslbServerErrorCode = -1;
    int32_t channelErrorCode = -1;
    std::string gslbServerErrorDetails;
    int64_t gslbReloadInterval = 0;
    int64_t gslbLoadTime = 0;
    std::array<std::string, 7> serverTexts;
    int32_t ad = 0;
    bool overLoadProtected = false;
    bool channelFlagB = false;
    bool defaultSource = true;
    int32_t downloadPrimary = 0;
    int32_t downloadConcurrents = 0;
};

}  // namespace core::tarnel
