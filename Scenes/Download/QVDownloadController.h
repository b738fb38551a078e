#pragma once
// The download queue: every download the user asked for, kept in the store so it survives the process, with
// its status, the auto-pause flag of network changes and what the player needs to play a finished copy
// (folder or file, its kind and level). Main thread only. The transfers are the engine's: the current item
// is handed to its download queue over the local API, and its progress is read back from the engine until
// it finishes or fails. One item downloads at a time; the engine's tasks of the others are kept paused, and
// at launch every item takes on what the engine holds of it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVDate.h"
#include "App/API/QVEnumerations.h"
#include "App/DownloadNetworkManager.h"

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
    // Percent downloaded, as the engine last reported it; not stored.
    double progress = 0;
    // Why the item was given up, in the words its row shows; not stored.
    std::string failure;
    // The next start asks for a new address and hands it to the engine's task (set by a retry after a
    // failure, whose address may have expired); not stored.
    bool freshAddress = false;
    // Whether "PN_feedback_download_satte" has told of this item's first data ("5") and of its failure
    // ("6"): each is told once; not stored.
    bool toldDataStart = false;
    bool toldFailure = false;

    void setStatusRawValue(std::int64_t raw);
    // Stops the item as paused (nothing for a finished one): the engine pauses its task when it runs it,
    // and the item is saved.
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

class Timer;

class QVDownloadController {
  public:
    // Finds the address to download for an item and answers once on the main loop, with none when there
    // is no address.
    using AddressAnswer = std::function<void(std::optional<std::string> address)>;
    using AddressFinder = std::function<void(const QVDownloadItemPtr& item, AddressAnswer answer)>;

    // Created on first use: makes the download folder and loads the stored items.
    static QVDownloadController& shared();

    std::vector<QVDownloadItemPtr> allItems;
    QVDownloadItemPtr currentItem;

    // Rebuilds the list from the stored download records, in the order they were stored.
    void loadFromDB();
    // True when an item of that album and episode exists, in any status.
    bool videoInQueue(const std::string& aid, const std::string& vid) const;
    // Appends the item and stores it (making its record when it has none). Where downloads may run it
    // becomes the current one when no item is, else it waits; elsewhere it is paused as auto-paused.
    void addItem(const QVDownloadItemPtr& item);
    // Marks the item of that album and episode watched and stores it.
    void setViedoWatched(const std::string& aid, const std::string& vid);
    // Every unstarted, preparing or running item becomes paused with the given auto-pause flag.
    void stopAll(bool autoPause);
    // Auto-paused items wait again; the first waiting item becomes the current one when none is.
    void resumeAutoPauseItems();

    // The user's pause: the engine stops the transfer and the next waiting item starts.
    void pauseItem(const QVDownloadItemPtr& item);
    // The user's resume: the item waits again, and starts when none is current.
    void resumeItem(const QVDownloadItemPtr& item);
    // Removes the engine's task, the item's folder and its stored record.
    void deleteItem(const QVDownloadItemPtr& item);
    // Reads the engine's tasks once and moves the items on: progress, finished, failed.
    void refreshFromEngine();
    // Downloads run on Wi-Fi, and on the cellular network once the user allowed it.
    static bool networkAllowsDownloads();

    // The folder a download of that album and episode lies in: a child of the download folder whose name
    // keeps only letters, digits, "_" and "-".
    static std::string itemFolderName(const std::string& aid, const std::string& vid);

    // How addresses are found; by default through the play-address fetcher of the item's source.
    AddressFinder addressFinder;

  private:
    QVDownloadController();
    void start(const QVDownloadItemPtr& item);
    void startNext();
    void handToEngine(const QVDownloadItemPtr& item, const std::string& address, bool fresh);
    // Takes on what the engine holds of each item, after a load.
    void adoptEngineTasks();
    void finish(const QVDownloadItemPtr& item);
    void fail(const QVDownloadItemPtr& item, const std::string& why, bool tell = true);
    void keepPolling();

    std::shared_ptr<Timer> poll_;
};
