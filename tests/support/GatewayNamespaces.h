#pragma once
// A home network made of network namespaces for port-mapping tests: a gateway namespace (LAN side
// 192.168.77.1, WAN side a veth pair with no way out and the external address 11.22.33.44) and a client
// namespace (192.168.77.2, default route through the gateway). miniupnpd can play the gateway. Nothing
// sent inside these namespaces can leave them.

#include <functional>
#include <string>

#include "tests/support/TestSupport.h"

namespace testing_support {

class GatewayNamespaces {
  public:
    static constexpr const char* kGatewayLan = "192.168.77.1";
    static constexpr const char* kClientAddress = "192.168.77.2";
    static constexpr const char* kExternalAddress = "11.22.33.44";

    GatewayNamespaces();
    // Stops miniupnpd and removes the namespaces.
    ~GatewayNamespaces();
    GatewayNamespaces(const GatewayNamespaces&) = delete;
    GatewayNamespaces& operator=(const GatewayNamespaces&) = delete;

    // The first of the tools the namespaces need that is not installed, or empty.
    static std::string missingTool();
    // Empty when the namespaces were made; otherwise why they cannot be made here (a tool missing, no
    // privilege), for the caller to skip with. A failure of the set-up itself is a test failure.
    std::string make();
    // Runs miniupnpd (UPnP and NAT-PMP) in the gateway namespace; true once it is up.
    bool startMiniupnpd();
    // Runs `work` on a thread of its own inside the client namespace and waits for it to end.
    void runInClient(const std::function<void()>& work) const;
    // `upnpc -l` as seen from the client namespace.
    std::string listMappings() const;

  private:
    bool waitForPidFile() const;

    TempHome home_{false};
    std::string id_;
    std::string gateway_;
    std::string client_;
    std::string pidFile_;
    bool made_ = false;
};

}  // namespace testing_support
