/*
 * Turns reachability changes into a status number and, when the network is usable, a call of
 * onUsable_. setNotify evaluates the status at once, and later notifications take the same path
 * through updNetStatus. For the shared instance that call starts a configuration fetch on its own
 * thread and then asks the shared processor for a pass.
 */
#include "tracker/ConUtil.h"

#include <thread>

#include "platform/net/Reachability.h"
#include "tracker/Config.h"
#include "tracker/MsgProc.h"
#include "tracker/TrackerUtil.h"

namespace orlis {

ConUtil& ConUtil::sharedConUtil() {
    static ConUtil* shared = new ConUtil([] {
        // A background fetch, as the configuration request blocks for up to its deadline.
        std::thread([] { TrackerConfig::shared().getInfo(); }).detach();
        MsgProc::sharedMsgProc().procMsg();
    });
    return *shared;
}

ConUtil::ConUtil(std::function<void()> onUsable) : onUsable_(std::move(onUsable)) {}

ConUtil::~ConUtil() {
    // The observer captures this object, so it must be removed before the object goes.
    if (observing_) {
        NotificationCenter::defaultCenter().removeObserver(token_);
    }
}

void ConUtil::setNotify() {
    if (!observing_) {
        token_ = NotificationCenter::defaultCenter().addObserverForName(
            kReachabilityChangedNotification, {}, [this](const Notification& note) {
                auto sender = note.objectAs<Reachability>();
                updNetStatus(sender ? sender : iRchbly_);
            });
        observing_ = true;
    }
    // A repeated call adds no second observer, but takes the reachability object anew and
    // evaluates the status again.
    iRchbly_ = Reachability::reachabilityForInternetConnection();
    iRchbly_->startNotifier();
    updNetStatus(iRchbly_);
}

void ConUtil::updNetStatus(const std::shared_ptr<Reachability>& reachability) {
    // Set first, so that each early return below leaves "no network" and skips the callback.
    nwStatus_ = -1;
    if (!reachability) {
        logText("unknow network status");
        return;
    }
    switch (reachability->currentReachabilityStatus()) {
        case NotReachable:
            logText("access not reachable");
            return;
        case ReachableViaWiFi:
            nwStatus_ = 1;
            logText("wifi connected");
            break;
        case ReachableViaWWAN:
            nwStatus_ = 0;
            logText("wwan connected");
            break;
        default:
            logText("unknow network status");
            return;
    }
    if (onUsable_) {
        onUsable_();
    }
}

int currentNwStatus() {
    return ConUtil::sharedConUtil().nwStatus();
}

}  // namespace orlis
