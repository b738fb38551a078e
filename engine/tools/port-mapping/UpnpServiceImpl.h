#pragma once
// Asks the local network's UPnP Internet Gateway Device to forward an external port to this device: an
// SSDP search, the gateway's device description, its external address, its existing mappings, and
// AddPortMapping with a moving external port on refusal. Results go to the mapping service front.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/tools/port-mapping/HttpClient.h"
#include "engine/tools/port-mapping/MapInfo.h"

namespace boost::asio {
class io_context;
}

namespace tools::upnp {

struct DeviceInfo {
    virtual ~DeviceInfo() = default;
    std::string version;
    std::string friendlyName;
    std::string modelDescription;
    std::string modelName;
    std::string modelNumber;
};

class UpnpServiceImpl : public HttpClientListener, public std::enable_shared_from_this<UpnpServiceImpl> {
  public:
    enum RequestKind { kDescription = 0, kGetEntry = 1, kAddMapping = 2, kExternalAddress = 4 };
    static constexpr int kMaxSearches = 10;

    UpnpServiceImpl(boost::asio::io_context& ioService, MapEventListener* front, const MapSettings& settings);
    ~UpnpServiceImpl() override;

    void map(const MapInfo& request);
    void stop();
    int onHttpResponse(HttpClient* client) override;
    // False while the search goes on: a failure reported then may still be followed by a success.
    bool runEnded() const { return !location_.empty() || searchEnded_; }

    // The control URL of a description's connection service, made absolute against the description's
    // URL; false (device left partly filled) when the description has no usable service.
    static bool parseDeviceDescription(const std::string& text, const std::string& location,
                                       DeviceInfo& device, std::string& serviceType, std::string& controlUrl);
    // Stores the header lines of a search reply; false when it has no status line of three words.
    static bool parseSearchReply(const std::string& text, std::map<std::string, std::string>& headers);

  private:
    struct Network;

    void startRun(const MapInfo& request);
    void onSearchTimer();
    void onSent(int error, const std::string& message);
    void onReceived(int error, const std::string& message, size_t count, const std::string& sender);
    void processIgdResponse(HttpClient& client);
    void processGetExternalIpAddress(HttpClient& client);
    void processGetMappedPort(HttpClient& client);
    void processAddMappedPort(HttpClient& client);
    void getGenericPortMappingEntry(int index);
    void addPortMapping();
    void sendSoapRequest(int kind, const std::string& arguments, const std::string& action);
    std::shared_ptr<HttpClient> newClient(int kind, const std::string& task);
    void reportResult(const MapInfo& info, bool success, int status);
    std::string describeMapping(const MapInfo& info) const;

    MapEventListener* front_;
    boost::asio::io_context& ioService_;
    MapSettings settings_;
    std::unique_ptr<Network> net_;
    std::string location_;
    std::string serviceType_;
    std::string controlUrl_;
    std::string localAddress_;
    MapInfo current_;
    DeviceInfo device_;
    int entryIndex_ = 0;
    int addFailures_ = 0;
    int searchCount_ = 0;
    bool searchEnded_ = false;
    std::string externalAddress_;
    std::map<std::string, std::string> replyHeaders_;
    bool stopped_ = false;
};

}  // namespace tools::upnp
