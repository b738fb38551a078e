#pragma once
// Whether the device can reach the internet, and over what: none, the cellular network or Wi-Fi. The
// status is the device's, shared by every Reachability object; here it is a setting that the app's
// environment (or a test) changes, and each object whose notifier is started then posts
// "kNetworkReachabilityChangedNotification" with itself as the object, on the main run loop.

#include <memory>
#include <mutex>

enum NetworkStatus { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class Reachability : public std::enable_shared_from_this<Reachability> {
  public:
    // An object for the default route.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();

    NetworkStatus currentReachabilityStatus() const;
    // Starts posting change notifications for this object; true once it does.
    bool startNotifier();
    void stopNotifier();

    // The device's network; Wi-Fi until set otherwise. A change is announced by every started notifier.
    static NetworkStatus networkStatus();
    static void setNetworkStatus(NetworkStatus status);

  private:
    Reachability() = default;
};
