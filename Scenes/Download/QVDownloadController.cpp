#include "Scenes/Download/QVDownloadController.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "App/API/Models/DownloadItem.h"
#include "App/GlobalSingleton.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/net/Reachability.h"
#include "stream/QVResolution.h"

namespace {

std::optional<QVResolution> levelFromStore(std::optional<std::int64_t> index) {
    return index ? qv_resolution::fromIndex(static_cast<int>(*index)) : std::nullopt;
}

template <class E>
E enumFromRaw(std::int64_t raw, E fallback) {
    for (const auto& [value, stored] : QVEnumTraits<E>::cases) {
        if (stored == raw) {
            return value;
        }
    }
    return fallback;
}

}  // namespace

QVDownloadItem::QVDownloadItem() : startTime(std::chrono::system_clock::now()) {
    auto levels = preferredResolutionLevels();
    if (!levels.empty()) {
        exspectResolution = levels.front();
    }
}

QVDownloadItem::QVDownloadItem(std::shared_ptr<DownloadItem> record) : record_(std::move(record)) {
    if (!record_) {
        return;
    }
    setStatusRawValue(record_->status());
    beforeStatus = status;
    key = record_->key();
    aid = record_->aid();
    vid = record_->vid();
    type = record_->type();
    source = record_->source();
    label = record_->label();
    vtitle = record_->vtitle();
    atitle = record_->atitle();
    vimage = record_->vimage();
    aimage = record_->aimage();
    order = record_->order();
    cid = record_->cid();
    auto path = record_->destinationPath();
    if (!path.empty()) {
        destinationPath = path;
    }
    fileType = enumFromRaw(record_->fileType(), QVDownloadItemType::Unknown);
    // The store keeps one level: the one downloaded once finished, the one asked for until then.
    exspectResolution = levelFromStore(record_->resolutionLevel());
    if (status == QVDownloadItemStatus::Finished) {
        downloadResolution = exspectResolution;
    }
    watchFlag = record_->watchFlag();
    startTime = record_->startTime().value_or(startTime);
    finishTime = record_->finishTime();
    playTime = record_->playTime();
    totalBytes = record_->totalBytes();
}

void QVDownloadItem::setStatusRawValue(std::int64_t raw) {
    if (raw >= 0 && raw <= static_cast<std::int64_t>(QVDownloadItemStatus::Failured)) {
        status = static_cast<QVDownloadItemStatus>(raw);
    }
}

void QVDownloadItem::cancelDownload() {
    if (status == QVDownloadItemStatus::Finished) {
        return;
    }
    if (!autoPauseFlag) {
        beforeStatus = QVDownloadItemStatus::Paused;
    }
    status = QVDownloadItemStatus::Paused;
    saveToDB();
}

bool QVDownloadItem::createRecord() {
    if (record_) {
        return true;
    }
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return false;
    }
    record_ = context->create<DownloadItem>();
    return record_ != nullptr;
}

void QVDownloadItem::saveToDB() {
    if (!record_) {
        return;
    }
    record_->setStatus(static_cast<std::int64_t>(status));
    record_->setStartTime(startTime);
    record_->setKey(key);
    record_->setAid(aid);
    record_->setVid(vid);
    record_->setType(type);
    record_->setSource(source);
    record_->setLabel(label);
    record_->setVtitle(vtitle);
    record_->setAtitle(atitle);
    record_->setVimage(vimage);
    record_->setAimage(aimage);
    record_->setOrder(order);
    record_->setCid(cid);
    record_->setDestinationPath(destinationPath.value_or(""));
    record_->setFileType(static_cast<std::int64_t>(fileType));
    auto level = downloadResolution ? downloadResolution : exspectResolution;
    record_->setResolutionLevel(level ? std::optional<std::int64_t>(qv_resolution::index(*level))
                                      : std::nullopt);
    record_->setWatchFlag(watchFlag);
    record_->setFinishTime(finishTime);
    record_->setPlayTime(playTime);
    record_->setTotalBytes(totalBytes);
    if (auto context = CoreDataStack::defaultContext()) {
        context->saveAndWait();
    }
}

DownLoadConfig& DownLoadConfig::defaultConfig() {
    static DownLoadConfig config;
    return config;
}

QVDownloadController::QVDownloadController() {
    if (auto folder = GlobalSingleton::shared()->downloadFolderPath; folder && !folder->empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(*folder, ignored);
    }
    loadFromDB();
}

QVDownloadController& QVDownloadController::shared() {
    static QVDownloadController controller;
    return controller;
}

void QVDownloadController::loadFromDB() {
    allItems.clear();
    currentItem.reset();
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    for (auto& record : context->findAll<DownloadItem>()) {
        allItems.push_back(std::make_shared<QVDownloadItem>(record));
    }
}

bool QVDownloadController::videoInQueue(const std::string& aid, const std::string& vid) const {
    for (const auto& item : allItems) {
        if (item->aid == aid && item->vid == vid) {
            return true;
        }
    }
    return false;
}

void QVDownloadController::addItem(const QVDownloadItemPtr& item) {
    if (!item) {
        return;
    }
    item->createRecord();
    allItems.push_back(item);
    if (GlobalSingleton::shared()->networkStatusValue() == ReachableViaWiFi) {
        if (!currentItem) {
            start(item);
            return;
        }
    } else {
        item->autoPauseFlag = true;
        item->status = QVDownloadItemStatus::Paused;
    }
    item->saveToDB();
}

void QVDownloadController::setViedoWatched(const std::string& aid, const std::string& vid) {
    if (vid.empty()) {
        return;
    }
    for (const auto& item : allItems) {
        if (item->aid == aid && item->vid == vid) {
            item->watchFlag = true;
            item->saveToDB();
        }
    }
}

void QVDownloadController::start(const QVDownloadItemPtr& item) {
    currentItem = item;
    item->status = QVDownloadItemStatus::Prepare;
    item->saveToDB();
}

void QVDownloadController::stopAll(bool autoPause) {
    currentItem.reset();
    for (auto& item : allItems) {
        auto status = item->status;
        if (status == QVDownloadItemStatus::Unstart || status == QVDownloadItemStatus::Prepare ||
            status == QVDownloadItemStatus::Downloading) {
            item->status = QVDownloadItemStatus::Paused;
            item->autoPauseFlag = autoPause;
            item->saveToDB();
        }
    }
}

void QVDownloadController::resumeAutoPauseItems() {
    for (auto& item : allItems) {
        if (item->status == QVDownloadItemStatus::Paused && item->autoPauseFlag) {
            item->autoPauseFlag = false;
            item->status = QVDownloadItemStatus::Unstart;
            item->saveToDB();
        }
    }
    if (currentItem) {
        return;
    }
    for (auto& item : allItems) {
        if (item->status == QVDownloadItemStatus::Unstart) {
            start(item);
            return;
        }
    }
}
