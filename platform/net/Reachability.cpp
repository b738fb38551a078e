/*
 * Keeps one network status for the whole process and a list of weak references to the objects that
 * want to hear of changes, both behind one mutex. A status change gathers strong references to the
 * live listeners under the lock, then posts one main run loop job for each after releasing it.
 * Each job looks at the list again before it posts its notification, which takes the same mutex.
 */
#include "platform/net/Reachability.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

struct DeviceNetwork {
    std::mutex mutex;
    NetworkStatus status = ReachableViaWiFi;
    std::vector<std::weak_ptr<Reachability>> notifiers;
};

// The function-local static is built at first use, so a call made during another file's static
// initialisation finds it ready.
DeviceNetwork& deviceNetwork() {
    static DeviceNetwork network;
    return network;
}

bool isNotifying(const Reachability* reachability) {
    auto& network = deviceNetwork();
    std::lock_guard<std::mutex> lock(network.mutex);
    // An expired entry locks to null, so it cannot match the non-null pointer that the delivery
    // job passes.
    return std::any_of(network.notifiers.begin(), network.notifiers.end(),
                       [&](const std::weak_ptr<Reachability>& notifier) {
                           auto alive = notifier.lock();
                           return alive.get() == reachability;
                       });
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability());
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    return networkStatus();
}

bool Reachability::startNotifier() {
    auto& network = deviceNetwork();
    std::lock_guard<std::mutex> lock(network.mutex);
    // shared_from_this needs an owning shared_ptr, which the factory function provides. The list
    // holds weak references, so starting a notifier does not keep its object alive.
    auto self = shared_from_this();
    // A second start finds the existing entry and adds none, so one change still gives one
    // notification.
    for (const auto& notifier : network.notifiers) {
        if (notifier.lock() == self) {
            return true;
        }
    }
    network.notifiers.push_back(self);
    return true;
}

void Reachability::stopNotifier() {
    auto& network = deviceNetwork();
    std::lock_guard<std::mutex> lock(network.mutex);
    network.notifiers.erase(std::remove_if(network.notifiers.begin(), network.notifiers.end(),
                                           [this](const std::weak_ptr<Reachability>& notifier) {
                                               auto alive = notifier.lock();
                                               // Entries whose objects have died are swept out here
                                               // too.
                                               return !alive || alive.get() == this;
                                           }),
                            network.notifiers.end());
}

NetworkStatus Reachability::networkStatus() {
    auto& network = deviceNetwork();
    std::lock_guard<std::mutex> lock(network.mutex);
    return network.status;
}

void Reachability::setNetworkStatus(NetworkStatus status) {
    std::vector<std::shared_ptr<Reachability>> toNotify;
    {
        auto& network = deviceNetwork();
        std::lock_guard<std::mutex> lock(network.mutex);
        // Setting the current status again announces nothing: Wi-Fi to Wi-Fi ends here, Wi-Fi to
        // cellular goes on.
        if (network.status == status) {
            return;
        }
        network.status = status;
        for (const auto& notifier : network.notifiers) {
            if (auto alive = notifier.lock()) {
                toNotify.push_back(std::move(alive));
            }
        }
    }
    // Observers hear of the change on the main run loop, as the system delivers it to the app.
    for (auto& reachability : toNotify) {
        // The job owns its object until delivery. The notification carries no status: after two
        // quick changes, Wi-Fi to cellular to none, both jobs may run when the status already
        // reads none.
        RunLoop::main().post([reachability] {
            // A notifier stopped after the change but before delivery no longer tells anyone.
            if (!isNotifying(reachability.get())) {
                return;
            }
            NotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification,
                                                                     reachability);
        });
    }
}
