#pragma once
// The process-wide play-history data source as the shell drives it. Until the history lists are built it
// keeps what it is handed: the records given for upload and the reloads asked for.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVHistoryItem.h"
#include "Scenes/History/QVEditableViewController.h"

class HistoryItem;

class QVHistoryController1 : public QVEditableViewControllerDelegate {
  public:
    static std::shared_ptr<QVHistoryController1> shared();

    long pageSize = 50;
    bool refreshFlag = true;

    // The user the records on screen belong to: the logged-in user's id, empty when nobody is logged in.
    // Records made while nobody was logged in belong to the device and are seen by whoever logs in.
    static std::string currentOwner();

    // Every record the current user sees, in the store's order.
    std::vector<std::shared_ptr<QVHistoryItem>> allHistoryItems();
    // The stored row of the record with this current video id and album id: an album's record by its album
    // id alone, a stand-alone video's by its video id. Rows of another user are not found.
    std::shared_ptr<HistoryItem> dbHistoryObject(const std::string& videoId, const std::string& albumId);
    // The record of an identity ("video id_album id").
    std::shared_ptr<QVHistoryItem> historyItemWith(const std::string& itemId);
    // Stores the records for the current user, each in place of the stored record of the same album or video
    // (keeping its picture and title when the new one has none), and saves once. `synced` marks records the
    // server already holds.
    void addItemsToDB(const std::vector<std::shared_ptr<QVHistoryItem>>& items, bool synced = false);
    // Deletes the stored rows of the records and saves once.
    void removeItemsFromDB(const std::vector<std::shared_ptr<QVHistoryItem>>& items);

    // Uploads the records not yet on the server, then runs `completion` when there is one.
    void saveHistoryItemsToRemote(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                                  std::function<void()> completion);
    // Keeps the record in the local store, in place of the stored one of the same album, and hands it to the
    // upload when a user is logged in.
    void addHistoryItem(const std::shared_ptr<QVHistoryItem>& item);
    // Reloads the server's play history.
    void loadHistoryItemsFromRemote(
        std::function<void(const std::vector<std::shared_ptr<QVHistoryItem>>&, bool)> completion,
        std::function<void()> errorProcesser);

    // The last `kKeptUploads` batches it was handed, oldest first: each entry into the background hands
    // over the whole local history, so older batches are dropped.
    static constexpr std::size_t kKeptUploads = 20;
    std::deque<std::vector<std::shared_ptr<QVHistoryItem>>> uploads;
    int remoteLoads = 0;
};
