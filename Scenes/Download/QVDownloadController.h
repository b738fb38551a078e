#pragma once
// The download queue as the application shell sees it: the stored downloads with their status and the
// auto-pause flag, stopped as a whole when the network turns to cellular or none and resumed on Wi-Fi.
// Transfers themselves are not made here yet; an item that would run is only marked so.

#include <memory>
#include <string>
#include <vector>

#include "App/API/QVEnumerations.h"

class DownloadItem;

class QVDownloadItem {
  public:
    explicit QVDownloadItem(std::shared_ptr<DownloadItem> record = nullptr);

    QVDownloadItemStatus status = QVDownloadItemStatus::Unstart;
    QVDownloadItemStatus beforeStatus = QVDownloadItemStatus::Unstart;
    bool autoPauseFlag = false;
    std::string key;

    void setStatusRawValue(std::int64_t raw);
    // Stops the item as paused (nothing for a finished one) and saves it.
    void cancelDownload();
    void saveToDB();

  private:
    std::shared_ptr<DownloadItem> record_;
};

// Process-wide download settings, in memory only.
class DownLoadConfig {
  public:
    static DownLoadConfig& defaultConfig();
    bool allowDownload3G = false;
};

class QVDownloadController {
  public:
    static QVDownloadController& shared();

    std::vector<std::shared_ptr<QVDownloadItem>> allItems;
    std::shared_ptr<QVDownloadItem> currentItem;

    // Rebuilds the list from the stored download records.
    void loadFromDB();
    // Every unstarted, preparing or running item becomes paused with the given auto-pause flag.
    void stopAll(bool autoPause);
    // Auto-paused items wait again; the first waiting item becomes the current one when none is.
    void resumeAutoPauseItems();
};
