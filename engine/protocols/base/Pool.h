#pragma once
// A channel's node pool: owns its protocol managers (the CDN manager first, opened at once), learns
// the client's region from GSLB and the P2P settings of the channel's group from the selector, and
// opens the peer managers when the selector's answer, the configuration and the network allow.
// Held by a shared pointer; its timer and downloads keep it alive until they have run.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "engine/protocols/base/Clock.h"
#include "engine/transport/http/HttpDownloaderListener.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class Context;
class Enviroment;
class HttpDownloader;
class MetaData;
class Url;
}  // namespace core::tarnel

namespace protocol::base {

class EventListener;
class Manager;

class Pool : public core::tarnel::HttpDownloaderListener, public std::enable_shared_from_this<Pool> {
  public:
    // Where the pool's own queries go. The values are placeholders a deployment replaces.
    struct Settings {
        // Host (and optional ":port") of the GSLB service's "recommend" endpoint.
        std::string gslbHost;
        // Host (and optional ":port") of the built-in P2P selector.
        std::string selectorHost;
        // Comma-separated IPv4 addresses the GSLB query connects to after a failure.
        std::string gslbFallbackAddresses;
    };
    // Makes the peer manager of a protocol type (rtmfp, websocket) for this pool, not yet opened; an
    // empty result when this build has no manager for that protocol.
    using ManagerFactory = std::function<std::shared_ptr<Manager>(int32_t protocolType, Pool& pool)>;

    // Tags of the pool's downloads, which also pick the branch of the completion.
    static constexpr const char* kGslbTag = "pool::gslb";
    static constexpr const char* kSelectorTag = "base::selector";

    // The settings every new pool starts from.
    static Settings& defaultSettings();

    Pool(core::tarnel::Enviroment& enviroment, core::tarnel::Context& context,
         core::tarnel::MetaData& metaData, boost::asio::io_context& ioService, EventListener* listener,
         Clock& clock);
    // Closes first.
    virtual ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Opens the CDN manager, then asks GSLB for the region (only while the context has no geo) and
    // the selector for the group's P2P settings. Must be called on a pool held by a shared pointer.
    virtual bool open();
    // Stops the running query and closes and drops every manager.
    bool close();
    // Opens the peer managers unless they are open for the current selector answer.
    bool openP2p();
    // Closes and drops the peer managers; the CDN manager stays.
    bool closeP2pManagers();
    // Forgets the selector answer and asks the selector again (the channel's P2P group changed).
    bool reopenP2p();
    // Replaces the CDN manager with a new, opened one at the front of `managers`.
    bool reopenCdn();

    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;

    // The first stable manager (the CDN manager), or null.
    std::shared_ptr<Manager> cdnManager() const;
    // The channel's test whether P2P is enabled: a good selector answer arrived.
    bool p2pEnabled() const { return selectorAnswerTime > 0; }

    core::tarnel::Enviroment& enviroment;
    core::tarnel::Context& context;
    core::tarnel::MetaData& metaData;
    boost::asio::io_context& ioService;
    Clock& clock;
    EventListener* listener;
    Settings settings;
    // Starts as the engine's own peer managers; left empty, no peer manager is ever made.
    ManagerFactory managerFactory;
    // Writes the engine signature into a URL's query; the channel that opens the pool sets it to the
    // signature of its play URL, and the CDN sessions sign every range request with it.
    std::function<void(core::tarnel::Url& url)> signUrl;

    bool opened = false;
    // The peer managers were opened for the current selector answer.
    bool p2pOpened = false;
    // The CDN manager first, then the peer managers.
    std::list<std::shared_ptr<Manager>> managers;
    // Redirect answers of the selector; not reset by `open`.
    int32_t redirectCount = 0;
    int32_t gslbTries = 0;
    int32_t selectorTries = 0;
    // Clock time of the last good selector answer; 0 when none.
    int64_t selectorAnswerTime = 0;
    bool redirectPending = false;
    std::string fallbackAddress;
    std::string redirectTarget;
    // Take a GSLB answer (the region) and a selector answer (the group's P2P settings) into the
    // context; false when the text is no JSON object, or the selector's answer not a usable one.
    bool loadGslbResponse(const std::string& text);
    bool loadSelectorResponse(const std::string& body);

    // The "result" of the last selector answer.
    std::string selectorResult;
    // The selector's "server" reply header, or the "server" member of its answer.
    std::string selectorServerName;

  private:
    void queryGslb();
    void querySelector();
    void onGslbTimeout();
    void onSelectorTimeout();
    void openP2pManagers();
    void onSelectorAnswer(const std::shared_ptr<core::tarnel::HttpDownloader>& downloader);
    void chooseFallbackAddress();
    // Closes the running query's downloader after logging its result with `reason`.
    void dropDownloader(const char* reason);
    void startDownloader(const char* tag, const std::string& url);
    void armPoolTimer(int32_t milliseconds, void (Pool::*expiry)());
    const char* channelName() const;

    std::shared_ptr<core::tarnel::HttpDownloader> poolDownloader_;
    std::unique_ptr<Timer> poolTimer_;
};

}  // namespace protocol::base
