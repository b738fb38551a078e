#pragma once
// Watches the device's reachability and tells the engine the network type whenever it changes. It
// shares one process-wide wrapper reference with the download list client; its stop clears it for both.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"

class Reachability;
class VrnService;

class VrnNetBroadcastReceiver : public std::enable_shared_from_this<VrnNetBroadcastReceiver> {
  public:
    static std::shared_ptr<VrnNetBroadcastReceiver> initWithService(
        const std::shared_ptr<VrnService>& service);
    ~VrnNetBroadcastReceiver();
    VrnNetBroadcastReceiver(const VrnNetBroadcastReceiver&) = delete;
    VrnNetBroadcastReceiver& operator=(const VrnNetBroadcastReceiver&) = delete;

    void startNetBroadcastReceiver();
    void applyNetworkStatus(const std::shared_ptr<Reachability>& reachability);
    void setNetworkType(int type);
    void applyServiceParams(const std::string& text);
    std::optional<std::string> getDataFrom(const std::string& address);
    void stop();

    // Engine network type for a reachability status: [0, 2, 3], anything else 0.
    static int engineNetworkType(int status);

  private:
    VrnNetBroadcastReceiver() = default;

    std::shared_ptr<Reachability> reachability_;
    NotificationCenter::Token observer_ = 0;
};

// The wrapper reference shared by the receiver and the download list client; empty once cleared.
std::shared_ptr<VrnService> vrnSharedService();
void vrnSetSharedService(const std::shared_ptr<VrnService>& service);
