#pragma once
// The download queue: every download the user asked for, kept in the store so it survives the process, with
// its status, the auto-pause flag of network changes and what the player needs to play a finished copy
// (folder or file, its kind and level). Main thread only. Transfers themselves are not made here yet; an
// item that would run is only marked as the current one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVDate.h"
#include "App/API/QVEnumerations.h"

class DownloadItem;

class QVDownloadItem {
  public:
    // A new download: the first preferred level expected, nothing downloaded yet, started now.
    QVDownloadItem();
    // The download kept in `record`, which it saves to from then on.
    explicit QVDownloadItem(std::shared_ptr<DownloadItem> record);

    QVDownloadItemStatus status = QVDownloadItemStatus::Unstart;
    QVDownloadItemStatus beforeStatus = QVDownloadItemStatus::Unstart;
    bool autoPauseFlag = false;
    std::string key;
    std::string aid;
    std::string vid;
    std::string type;
    std::string source;
    std::string label;
    std::string vtitle;
    std::string atitle;
    std::string vimage;
    std::string aimage;
    std::string order;
    std::int64_t cid = 0;
    // The copy's file (MP4) or folder (HLS, holding "movie_local.m3u8").
    std::optional<std::string> destinationPath;
    QVDownloadItemType fileType = QVDownloadItemType::Unknown;
    std::optional<QVResolution> exspectResolution;
    std::optional<QVResolution> downloadResolution;
    bool watchFlag = false;
    QVDate startTime;
    double finishTime = 0;
    double playTime = 0;
    std::uint64_t totalBytes = 0;

    void setStatusRawValue(std::int64_t raw);
    // Stops the item as paused (nothing for a finished one) and saves it.
    void cancelDownload();
    // Creates the item's record in the store when it has none yet; false without a store.
    bool createRecord();
    // Copies every field into the item's record and commits the store; nothing without a record.
    void saveToDB();
    const std::shared_ptr<DownloadItem>& record() const { return record_; }

  private:
    std::shared_ptr<DownloadItem> record_;
};

using QVDownloadItemPtr = std::shared_ptr<QVDownloadItem>;

// Process-wide download settings, in memory only.
class DownLoadConfig {
  public:
    static DownLoadConfig& defaultConfig();
    bool allowDownload3G = false;
};

class QVDownloadController {
  public:
    // Created on first use: makes the download folder and loads the stored items.
    static QVDownloadController& shared();

    std::vector<QVDownloadItemPtr> allItems;
    QVDownloadItemPtr currentItem;

    // Rebuilds the list from the stored download records, in the order they were stored.
    void loadFromDB();
    // True when an item of that album and episode exists, in any status.
    bool videoInQueue(const std::string& aid, const std::string& vid) const;
    // Appends the item and stores it (making its record when it has none). On Wi-Fi it becomes the current
    // one when no item is, else it waits; off Wi-Fi it is paused as auto-paused.
    void addItem(const QVDownloadItemPtr& item);
    // Marks the item of that album and episode watched and stores it.
    void setViedoWatched(const std::string& aid, const std::string& vid);
    // Every unstarted, preparing or running item becomes paused with the given auto-pause flag.
    void stopAll(bool autoPause);
    // Auto-paused items wait again; the first waiting item becomes the current one when none is.
    void resumeAutoPauseItems();

  private:
    QVDownloadController();
    void start(const QVDownloadItemPtr& item);
};
