#pragma once
// The process-wide play-history data source as the shell drives it. Until the history lists are built it
// keeps what it is handed: the records given for upload and the reloads asked for.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "App/API/Models/QVHistoryItem.h"
#include "Scenes/History/QVEditableViewController.h"

class QVHistoryController1 : public QVEditableViewControllerDelegate {
  public:
    static std::shared_ptr<QVHistoryController1> shared();

    long pageSize = 50;
    bool refreshFlag = true;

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
