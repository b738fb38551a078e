#include "stream/QVVRNStatManager.h"

#include <nlohmann/json.hpp>

#include "App/API/QVLogger.h"
#include "App/GlobalSingleton.h"
#include "engine/front/wrapper/VrnService.h"
#include "platform/foundation/RunLoop.h"
#include "stream/QVCDNErrorStatRequest.h"
#include "stream/QVVRNGetErrorReportRequest.h"

QVVRNStatManager& QVVRNStatManager::shared() {
    static QVVRNStatManager manager;
    return manager;
}

void QVVRNStatManager::startObserve() {
    observeOn = true;
    // A start while a check is pending keeps that one: the checks never come twice a minute.
    if (!pending_) {
        schedule();
    }
}

void QVVRNStatManager::stopObserve() {
    observeOn = false;
    pending_ = false;
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void QVVRNStatManager::reset() {
    stopObserve();
    checks = 0;
    if (errorRequst) {
        errorRequst->cancelRequest();
        errorRequst.reset();
    }
    if (cdnStatRequest) {
        cdnStatRequest->cancelRequest();
        cdnStatRequest.reset();
    }
    vrnCurrentUrl().clear();
}

void QVVRNStatManager::schedule() {
    if (timer_) {
        timer_->invalidate();
    }
    pending_ = true;
    timer_ = RunLoop::main().performAfter(kCheckInterval, [this] {
        pending_ = false;
        if (observeOn) {
            checkCDNErrorReport();
        }
    });
}

void QVVRNStatManager::checkCDNErrorReport() {
    const std::string& played = vrnCurrentUrl();
    if (played.empty()) {
        auto message = "nil TesmarUrl: " + played;
        QVLogger::error([message] { return std::optional<std::string>(message); }, __func__, __FILE__,
                        __LINE__);
    } else {
        ++checks;
        std::string address;
        if (auto engine = GlobalSingleton::vrnEngine()) {
            address = engine->playErrorsUrl(played);
        }
        if (!address.empty()) {
            sendErrorLogRequest(address);
        }
    }
    if (observeOn) {
        schedule();
    }
}

void QVVRNStatManager::sendErrorLogRequest(const std::string& address) {
    // A reply still on its way belongs to an older check and is dropped.
    if (errorRequst) {
        errorRequst->cancelRequest();
    }
    errorRequst = std::make_shared<QVVRNGetErrorReportRequest>();
    errorRequst->urlHeader = address;
    errorRequst->startRequest([](const std::any& model, std::shared_ptr<Error> error) {
        auto report = std::any_cast<std::optional<QVVRNReportItem>>(&model);
        if (error || !report || !*report || !(*report)->shouldReport) {
            return;
        }
        QVVRNStatManager::shared().sendCDNErrorStat((*report)->reportableErrors());
    });
}

void QVVRNStatManager::sendCDNErrorStat(const std::vector<nlohmann::json>& errors) {
    if (errors.empty()) {
        return;
    }
    if (cdnStatRequest) {
        cdnStatRequest->cancelRequest();
    }
    cdnStatRequest = std::make_shared<QVCDNErrorStatRequest>();
    for (const auto& entry : errors) {
        if (auto message = QVCDNErrorItem::messageFor(entry)) {
            cdnStatRequest->errorStatItem.body["msg"].push_back(std::move(*message));
        }
    }
    cdnStatRequest->startRequest([](const std::any&, std::shared_ptr<Error>) {});
}

std::string& vrnCurrentUrl() {
    static std::string url;
    return url;
}
