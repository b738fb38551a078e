#pragma once
// The port mapping request and result that travel between the mapping service, its UPnP and NAT-PMP
// clients and their user, and the callback through which results come back.

#include <cstdint>
#include <string>

namespace tools::upnp {

struct MapInfo {
    // Result codes carried in `status`; success is 0.
    enum Status {
        kSuccess = 0,
        kBadProtocol = 1,
        kSearchFailed = 2,
        kNoGateway = 3,
        kGatewayUnusable = 4,
        kNoMatchingEntry = 5,
        kAddRefused = 6,
    };

    virtual ~MapInfo() = default;

    std::string protocol = "TCP";
    uint16_t internalPort = 0;
    uint16_t externalPort = 0;
    uint32_t leaseDuration = 0;
    uint32_t enabled = 0;
    std::string description = "VRN-UPNP";
    std::string internalClient;
    std::string externalAddress;
    int32_t status = 0;
    std::string deviceModel;
    std::string deviceVersion;
};

class MapEventListener {
  public:
    virtual ~MapEventListener() = default;
    // Called on the engine's service thread once per result; `info` is valid only during the call.
    virtual void onMapResult(const MapInfo& info, bool success) = 0;
};

// Where the clients look for the gateway. Tests point them at loopback or at a namespace they made.
struct MapSettings {
    std::string ssdpAddress = "239.255.255.250";
    uint16_t ssdpPort = 1900;
    // When set, only search replies sent from this address are trusted.
    std::string gatewayAddress;
    // The NAT-PMP gateway; when empty, the default route's gateway, else `natPmpFallbackGateway`.
    std::string natPmpGateway;
    std::string natPmpFallbackGateway = "192.168.1.1";
    uint16_t natPmpPort = 5351;
    // Limits of each HTTP exchange with the gateway.
    int32_t httpTimeoutMs = 10000;
    size_t httpMaxBodyBytes = 1048576;
};

}  // namespace tools::upnp
