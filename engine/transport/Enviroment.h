#pragma once
// The engine-wide settings: identity of the application and engine module, network type, GSLB
// defaults, proxy, listen address, host tables per root domain, the server clock, a small data cache
// and the channel state slots read by the flat function interface.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/front/json/Value.h"
#include "engine/transport/ChannelState.h"

namespace core::tarnel {

class Context;

class Enviroment {
  public:
    static constexpr int kChannelStateCount = 20;

    Enviroment();
    virtual ~Enviroment();
    Enviroment(const Enviroment&) = delete;
    Enviroment& operator=(const Enviroment&) = delete;

    void load(const json::Value& config);
    void setGlobalProxy(const std::string& url);
    std::string mapDomain(const std::string& host) const;
    // The fallback IPv4 addresses of the maker's GSLB service, comma-separated (the host is not used).
    std::string gslbBackupAddresses(const std::string& /*host*/) const { return gslbBackupList; }
    int64_t serverTimeNow() const;
    void setNetworkType(unsigned type);
    bool isNetworkUnknown() const { return networkType == 0; }
    bool isMobileNetwork() const;
    bool isMemoryOnlyApp() const;
    void loadAppParams(const std::map<std::string, std::string>& params);
    void syncClientInfo(Context& context);
    void cacheKeyData(const std::string& key, const std::string& data);

    int allocChannelState(const std::string& channelId);
    bool freeChannelState(const std::string& channelId);
    ChannelState* getChannelState(int slot);
    ChannelState* lookupChannelState(const std::string& key);
    ChannelState* findChannelState(const std::string& url);

    static std::string getOsName() { return "IOS"; }
    static int getPlatformType() { return 4; }
    static std::string getLocalAddresses(const std::string& separator);
    static std::string getMacAddresses();
    static std::string getActiveMacAddresses();

    void toJson(json::Value& out) const;
    void clearTables();

    // Default host names of the well-known servers, one per role; the host tables map them to the
    // names used under a root domain.
    static constexpr const char* kLogHost = "log.tovik.example";
    static constexpr const char* kSelectorHost = "selector.tovik.example";
    static constexpr const char* kReportHost = "report.tovik.example";
    static constexpr const char* kTrackerHost = "tracker.tovik.example";
    static constexpr const char* kPlayLogHost = "dc.tovik.example";
    static constexpr const char* kAntiLeechHost = "auth.tovik.example";
    static constexpr const char* kPlatformApiHost = "api.tovik.example";
    static constexpr const char* kLiveGslbHost = "live.gslb.tovik.example";
    static constexpr const char* kVodGslbHost = "gslb.tovik.example";
    static constexpr const char* kSecondGslbHost = "g3.tovik.example";
    static constexpr const char* kFirstWebHost = "www.tovik.example";
    static constexpr const char* kSecondWebHost = "m.tovik.example";

    bool debug = false;
    bool p2pEnabled = true;
    bool p2pUploadEnabled = true;
    bool rtlStreamEnabled = false;
    bool liveStorageMemoryOnly = false;
    bool vodStorageMemoryOnly = false;
    bool cdnKeepAlive = true;
    bool sslAuthEnabled = false;
    int32_t networkType = 1;
    int32_t externalAppIdValue = 1;
    std::string dataDirectory;
    std::string dataHome;
    std::string externalAppId = "1";
    std::string externalAppVersion;
    std::string externalAppChannel;
    std::string externalAppPackageName;
    std::string moduleVersion;
    std::string moduleId;
    std::string listenAddress;
    // Where the servers that peers reach (the WebSocket share server, the RTMFP sockets) listen: every
    // address unless the start text names one.
    std::string peerListenAddress;
    std::string clientGeo;
    std::string clientGeoName;
    std::string clientIp;
    std::string deviceType;
    std::string osType;
    std::string rootDomain;
    // HOST:PORT answering for every well-known server above that the root domain's table leaves as it
    // is (tests and benchmarks point it at loopback): the start value "service_host", else the
    // environment's VRN_SERVICE_HOST; empty: the names themselves.
    std::string serviceHost;
    std::string globalProxyUrl;
    // Settings of the maker's GSLB client: its fallback addresses (comma-separated IPv4 addresses; none
    // by default, so every try goes to the play address's host), and the host a vod query goes through
    // once when that host resolved but never connected (none by default).
    std::string gslbBackupList;
    std::string gslbProxyHost;
    std::string defaultGslbTss = "tvts";
    std::string defaultGslbM3v = "1";
    std::string defaultGslbExpect = "3";
    uint16_t hlsServerPort = 0;
    int32_t livePlayOffset = 120;
    int32_t specialPlayerTimeOffset = 0;
    int32_t specialPlayerTimeLimit = 0;
    double downloadSpeedRatio = -1.0;
    int32_t downloadParallelCount = 0;
    bool autoDownload = true;
    // Appended to a partner download's meta request before it is signed; a secret, never logged.
    std::string downloadMetaSecret;
    int32_t downloadSaveMetaStateInterval = 15;
    int32_t downloadCopyPrimary = 1;
    int32_t downloadConcurrents = 4;
    bool downloadCheckSpace = true;
    // The most a file download whose server gives no size may write (64 GiB: more than any film).
    int64_t downloadUnsizedLimit = int64_t{64} << 30;
    // Milliseconds a change of the download queue waits for the state file's write that holds it
    // before it is answered as not saved (a disk that never returns). Tests lengthen it to tell that
    // bound apart from what else answers a waiting change.
    int64_t downloadSaveWait = 3000;
    bool trafficReport = true;
    bool playFrameStageReport = false;
    bool protocolCdnDisabled = false;
    bool protocolRtmfpDisabled = false;
    bool protocolWebsocketDisabled = false;
    bool protocolWebrtcDisabled = false;
    bool showOrvuCks = false;
    bool verifyPiece = true;
    bool testReport = false;
    std::string testReportAddress;
    std::string cmfVersion;
    std::string ovcPlayerVersion;
    std::string deviceId;
    std::string cmfid;
    std::string deviceScreenResolution;
    std::string deviceScreenSize;
    std::string externalStorageSize;
    std::string internalStorageSize;
    std::string deviceDpi;
    std::string deviceSysVersion;
    int64_t syncLocalUptime = 0;
    int64_t syncServerTime = 0;
    json::Value customContextParams;
    json::Value customMediaParams;
    std::map<std::string, std::map<std::string, std::string>> domainHostTables;
    std::map<std::string, std::pair<int64_t, std::string>> keyDataCache;
    std::array<ChannelState, kChannelStateCount> channelStates{};
    std::string systemInfoText;
    int64_t systemInfoValue = 0;
    int32_t systemInfoCount = 0;

    // The root-domain codes of the four host tables and the test report receiver's address part.
    static constexpr const char* kFirstPartnerDomain = "partner1";
    static constexpr const char* kSecondPartnerDomain = "partner2";
    static constexpr const char* kReportDomain = "report";
    static constexpr const char* kRegionalDomain = "regional";
    static constexpr const char* kTestReportHost = "192.168.1.100";

  private:
    void buildDomainHostTables();
    void loadSystemInfo();
};

}  // namespace core::tarnel
