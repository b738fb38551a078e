#include "Scenes/Download/QVDownloadController.h"

#include "App/API/Models/DownloadItem.h"
#include "platform/coredata/CoreDataStack.h"

QVDownloadItem::QVDownloadItem(std::shared_ptr<DownloadItem> record) : record_(std::move(record)) {
    if (record_) {
        setStatusRawValue(record_->status());
        key = record_->key();
    }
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

void QVDownloadItem::saveToDB() {
    if (!record_) {
        return;
    }
    record_->setStatus(static_cast<std::int64_t>(status));
    if (auto context = CoreDataStack::defaultContext()) {
        context->saveAndWait();
    }
}

DownLoadConfig& DownLoadConfig::defaultConfig() {
    static DownLoadConfig config;
    return config;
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
            currentItem = item;
            item->status = QVDownloadItemStatus::Prepare;
            item->saveToDB();
            return;
        }
    }
}
