#include "engine/front/wrapper/VrnNetBroadcastReceiver.h"

#include <mutex>

#include "engine/front/entrance/VrnEngine.h"
#include "engine/front/wrapper/VrnHttp.h"
#include "engine/front/wrapper/VrnService.h"
#include "engine/front/wrapper/VrnSystemLog.h"
#include "platform/net/Reachability.h"

namespace {

std::mutex sharedMutex;
std::weak_ptr<VrnService> sharedService;

}  // namespace

std::shared_ptr<VrnService> vrnSharedService() {
    std::lock_guard<std::mutex> lock(sharedMutex);
    return sharedService.lock();
}

void vrnSetSharedService(const std::shared_ptr<VrnService>& service) {
    std::lock_guard<std::mutex> lock(sharedMutex);
    sharedService = service;
}

std::shared_ptr<VrnNetBroadcastReceiver> VrnNetBroadcastReceiver::initWithService(
    const std::shared_ptr<VrnService>& service) {
    auto receiver = std::shared_ptr<VrnNetBroadcastReceiver>(new VrnNetBroadcastReceiver());
    vrnSetSharedService(service);
    receiver->startNetBroadcastReceiver();
    return receiver;
}

VrnNetBroadcastReceiver::~VrnNetBroadcastReceiver() {
    stop();
}

int VrnNetBroadcastReceiver::engineNetworkType(int status) {
    static const int kTypes[] = {0, 2, 3};
    return status >= 0 && status <= 2 ? kTypes[status] : 0;
}

void VrnNetBroadcastReceiver::startNetBroadcastReceiver() {
    reachability_ = Reachability::reachabilityForInternetConnection();
    reachability_->startNotifier();
    std::weak_ptr<VrnNetBroadcastReceiver> weak = weak_from_this();
    observer_ = NotificationCenter::defaultCenter().addObserverForName(
        kReachabilityChangedNotification, {}, [weak](const Notification& notification) {
            if (auto self = weak.lock())
                self->applyNetworkStatus(notification.objectAs<Reachability>());
        });
}

void VrnNetBroadcastReceiver::applyNetworkStatus(const std::shared_ptr<Reachability>& reachability) {
    if (!reachability)
        return;
    int type = engineNetworkType(reachability->currentReachabilityStatus());
    vrnSystemLog("Network Status Channged(0:no network; 1:ethernet; 2:mobile; 3:wifi) : " +
                 std::to_string(type));
    setNetworkType(type);
}

void VrnNetBroadcastReceiver::setNetworkType(int type) {
    vrn_set_network_type(type);
}

void VrnNetBroadcastReceiver::applyServiceParams(const std::string& text) {
    if (auto service = vrnSharedService())
        getDataFrom("http://127.0.0.1:" + std::to_string(service->port()) + "/control/" + text);
}

std::optional<std::string> VrnNetBroadcastReceiver::getDataFrom(const std::string& address) {
    VrnReply reply = vrnGet(address, 60);
    if (reply.status == 200)
        return reply.body;
    vrnSystemLog("Error getting " + address + ", HTTP status code " + std::to_string(reply.status));
    return std::nullopt;
}

void VrnNetBroadcastReceiver::stop() {
    vrnSetSharedService(nullptr);
    if (observer_ != 0) {
        NotificationCenter::defaultCenter().removeObserver(observer_);
        observer_ = 0;
    }
    if (reachability_) {
        reachability_->stopNotifier();
        reachability_.reset();
    }
}
