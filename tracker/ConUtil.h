#pragma once
// Follows the device's reachability for the tracker: keeps the network status the processor checks
// before each send (-1 none, 0 cellular, 1 Wi-Fi; 0 until the first update) and, whenever the network
// becomes usable, asks for a fresh configuration and a retry and resend pass.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/foundation/NotificationCenter.h"

class Reachability;

namespace orlis {

class ConUtil {
  public:
    static ConUtil& sharedConUtil();

    // `onUsable` runs on every change to Wi-Fi or cellular; the shared instance fetches the
    // configuration in the background and asks the shared processor for a pass.
    explicit ConUtil(std::function<void()> onUsable);
    ~ConUtil();
    ConUtil(const ConUtil&) = delete;
    ConUtil& operator=(const ConUtil&) = delete;

    // Observes the reachability notification, starts the notifier and evaluates the status at once.
    void setNotify();
    void updNetStatus(const std::shared_ptr<Reachability>& reachability);
    int nwStatus() const { return nwStatus_.load(); }
    void setNwStatus(int status) { nwStatus_ = status; }

  private:
    std::atomic<int> nwStatus_{0};
    std::function<void()> onUsable_;
    std::shared_ptr<Reachability> iRchbly_;
    NotificationCenter::Token token_{};
    bool observing_ = false;
};

// The shared instance's status.
int currentNwStatus();

}  // namespace orlis
