#pragma once
// The server time the engine signs play addresses with: learned from a short list of time sources
// over HTTP (a JSON "stime" or a "Date" header), kept as a difference to the device clock, with
// the device clock standing in after a failed try until a source answers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/protocols/base/Clock.h"
#include "engine/transport/http/HttpDownloaderListener.h"

namespace boost::asio {
class io_context;
}

namespace core::tarnel {
class Enviroment;
class HttpDownloader;
}  // namespace core::tarnel

namespace logic::base {

class BasicAuthorization : public core::tarnel::HttpDownloaderListener,
                           public std::enable_shared_from_this<BasicAuthorization> {
  public:
    // What the owning channel manager does for the time sources.
    struct Owner {
        // The server time became known (or the device clock stands in): deferred channels open.
        std::function<void()> openSyncedChannels;
        std::function<size_t()> channelCount;
    };

    BasicAuthorization(boost::asio::io_context& ioService, protocol::base::Clock& clock,
                       core::tarnel::Enviroment& enviroment, Owner owner);
    virtual ~BasicAuthorization();
    BasicAuthorization(const BasicAuthorization&) = delete;
    BasicAuthorization& operator=(const BasicAuthorization&) = delete;

    bool initialize();
    bool close();
    // Asks the sources again, at most once per five seconds.
    void updateTime();
    // Server time in seconds; the device time before any synchronisation.
    int64_t serverTimeNow() const;
    // Server time less device time in seconds; -1 before any synchronisation.
    int64_t timeDiff() const;
    // Whether the link-protection module stamps URLs.
    bool hasGrantAll() const;
    // The URL stamped by the link-protection module with the server time, or unchanged when the module
    // does not stamp it.
    std::string Encrypt(const std::string& url) const;

    bool onHttpDownloadCompleted(core::tarnel::HttpDownloader* client) override;
    // The server time a time source's answer gives, in seconds: the "Date" header of an answer to HEAD,
    // else the "stime" of the JSON body; 0 when it gives none, or one past the year 9999.
    static int64_t serverTimeOf(bool head, const std::string& dateHeader, const std::string& body);

    // Names the maker's time service "HOST:PORT": its "/time" is asked first and, as the service's fixed
    // address, third. Takes effect at `initialize`.
    void useTimeService(const std::string& host);
    // Names the web site asked second, with HEAD, for the time its "Date" header gives: a URL such as
    // "http://HOST/". Takes effect at `initialize`.
    void useDateSource(const std::string& url) { dateSource = url; }

    // Settings: the maker's time service host (its "/time" is asked first), a web site whose answers
    // carry a correct "Date" header, and the time service at a fixed address. The placeholders name a
    // closed port of this machine, so that nothing leaves it until a deployment names the real hosts.
    std::string timeHost = "127.0.0.1:9";
    std::string dateSource = "http://127.0.0.1:9/";
    std::string timeAddress = "http://127.0.0.1:9/time";

    size_t urlIndex = 0;
    std::vector<std::string> timeUrls;
    std::string currentUrl;
    bool synced = false;
    int64_t remoteServerTime = 0;
    int64_t localTime = 0;
    int64_t absoluteTime = 0;
    int64_t latestDelay = 0;
    int64_t lastRequestTime = 0;
    int32_t tryTimes = 0;

  private:
    void requestTime();
    void onTimeout(int error);
    void settle(int64_t serverTime);
    static int64_t uptimeSeconds();

    boost::asio::io_context& ioService_;
    protocol::base::Clock& clock_;
    core::tarnel::Enviroment& enviroment_;
    Owner owner_;
    std::unique_ptr<protocol::base::Timer> timer_;
    std::shared_ptr<core::tarnel::HttpDownloader> downloader_;
};

}  // namespace logic::base
