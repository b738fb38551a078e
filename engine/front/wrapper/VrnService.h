#pragma once
// The application's only door into the streaming engine: starts and stops the engine through its flat
// interface, turns remote play addresses into local ones on the engine's loopback port, makes a few
// synchronous requests to that port, passes play addresses through the link-protection module and reads
// the engine's per-address state. Every wrapper of the process shares the one engine, which runs as long
// as any wrapper that started it is alive.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VrnService : public std::enable_shared_from_this<VrnService> {
  public:
    // Starts the engine with the device facts and `params`; the wrapper comes back whether or not the
    // engine started.
    static std::shared_ptr<VrnService> initWithParams(const std::string& params);
    ~VrnService();
    VrnService(const VrnService&) = delete;
    VrnService& operator=(const VrnService&) = delete;

    // Gives up this wrapper's hold on the engine; the engine stops with the last holder.
    void stop();
    // The engine's port; 0 while no engine runs.
    int port() const;
    bool ready() const;
    int activate();
    void setNetworkType(int status);
    void setSystemProxySettings();
    int versionNumber() const;
    std::string versionString() const;
    static std::string sdkVersion() { return "0.9.79"; }

    std::string tesmarUrl(const std::string& url) const;
    std::string tesmarUrl2(const std::string& url, bool usingVrn) const;

    std::string playUrl(const std::string& url) const;
    std::string playUrl2(const std::string& url, const std::string& other) const;
    std::string stopUrl(const std::string& url) const;
    std::string pauseUrl(const std::string& url) const;
    std::string resumeUrl(const std::string& url) const;
    std::string statePlayUrl(const std::string& url) const;
    std::string playErrorsUrl(const std::string& url) const;
    std::string supportUrl(const std::string& contact) const;
    std::optional<std::string> localPlayUrlWithFile(const std::optional<std::string>& path) const;
    std::string cacheUrlWithData(const std::optional<std::string>& data,
                                 const std::optional<std::string>& ext,
                                 const std::optional<std::string>& g3url, const std::string& other) const;

    bool syncHttpRequest(const std::string& url) const;
    bool stopPlay(const std::string& url) const;
    bool pausePlay(const std::string& url) const;
    bool resumePlay(const std::string& url) const;
    std::optional<std::string> supportNumber(const std::string& contact) const;
    std::string playUrlSync2(const std::string& url, const std::string& other) const;
    std::string playUrlSync(const std::string& url) const { return playUrlSync2(url, ""); }

    void setChannelSeekPosition(const std::string& url, double pos);
    int getChannelSegmentData(const std::string& url, const std::string& path, bool trunMp4,
                              double requireTime, int32_t* width, int32_t* height, int32_t* errorCode,
                              double* offsetTime, double* duration, int32_t* size);
    int writeLogTrace(const std::string& text);
    int writeLogInfo(const std::string& text);
    int writeLogWarining(const std::string& text);
    int writeLogError(const std::string& text);

    bool stateUrlExists(const std::string& url) const;
    int stateTotalDuration(const std::string& url) const;
    int stateDownloadedDuration(const std::string& url) const;
    double stateDownloadedPercent(const std::string& url) const;
    int stateUrgentReceiveSpeed(const std::string& url) const;
    int stateLastReceiveSpeed(const std::string& url) const;

    // The process-wide result of the last start: 0 not started, above 0 started.
    static int64_t serviceHandle();

  private:
    VrnService() = default;

    bool holdsEngine_ = false;
};

// The system proxy as the device reports it: the first entry of the platform's proxy settings (here the
// "http_proxy" environment setting), with its type as the proxy kind text.
struct VrnSystemProxy {
    std::string type;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};
std::optional<VrnSystemProxy> vrnSystemProxy();
// The engine's proxy text for a proxy list entry; empty for anything but an HTTP proxy.
std::string vrnProxyText(const std::optional<VrnSystemProxy>& proxy);
