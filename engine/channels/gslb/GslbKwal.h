#pragma once
// The partner platform's GSLB client: one HTTPS POST with Basic authorization to the partner's
// scheduling service, whose reply lists the stream's playlist URLs by bitrate; one of them becomes the
// playlist location and, when asked, it and its backup become CDN nodes.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/channels/gslb/GslbClient.h"
#include "engine/protocols/base/Clock.h"
#include "engine/transport/http/HttpsDownloaderListener.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace core::tarnel {
class Context;
class HttpsDownloader;
class MetaData;
}  // namespace core::tarnel

namespace logic::gslb {

class GslbKwal : public GslbBase, public core::tarnel::HttpsDownloaderListener {
  public:
    static constexpr int32_t kType = 2;

    // The partner's defaults for what the open parameters leave empty; settings the partner's service
    // defines, without a built-in value (the engine's start values "kwal_session_key", "kwal_tenant_id",
    // "kwal_channel_id" and "kwal_credential").
    static inline std::string defaultSessionKey;
    static inline std::string defaultTenantId;
    static inline std::string defaultChannelId;
    // Base64 of "user:password"; sent unchanged and never logged.
    static inline std::string defaultCredential;

    GslbKwal(boost::asio::io_context& ioService, protocol::base::Clock& clock, core::tarnel::Context& context,
             core::tarnel::MetaData& metaData, GslbEventListener* listener);
    ~GslbKwal() override;

    bool start(const std::string& url) override;
    bool close() override;

    bool onHttpsDownloadCompleted(core::tarnel::HttpsDownloader* client) override;

    // Read from the open parameters by each request; a parameter left out keeps the earlier value.
    bool redirectMode = false;
    int32_t bitrate = 0;
    int32_t retryTimes = 0;
    int32_t retryInterval = 0;
    bool useBackupUrl = false;
    std::string authorization;
    // Trusted roots and verification of the partner's server belong to the HTTPS client; tests add
    // their own authority here.
    std::shared_ptr<boost::asio::ssl::context> tlsContext;

    std::string sourceUrl;
    std::string requestBody;

    // Takes the partner service's answer (to the request sent to `url`) into the context and the
    // playlist model; false when it is no JSON object or names no playlist location.
    bool parseResponse(const std::string& body, const std::string& url);

  private:
    void buildRequest();
    void sendRequest() override;
    void onTimeout(int error);

    std::shared_ptr<core::tarnel::HttpsDownloader> httpsDownloader_;
};

}  // namespace logic::gslb
