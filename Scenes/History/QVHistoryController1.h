#pragma once
// The process-wide play-history data source as the shell drives it. Until the history lists are built it
// keeps what it is handed: the records given for upload and the reloads asked for.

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

    // What it was handed, oldest first.
    std::vector<std::vector<std::shared_ptr<QVHistoryItem>>> uploads;
    int remoteLoads = 0;
};
