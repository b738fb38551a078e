#pragma once
// The process-wide play history: the records on the device, kept per user, and their sync with the user's
// history on the server (single records, batches to upload or delete, pages of the server's list).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVHistoryItem.h"
#include "Scenes/History/QVEditableViewController.h"

class HistoryItem;
class QVGetBaseRequest;
class QVPostBaseRequest;
class QVSingleHistoryRequest;

// What a list knows of an album it opened on its first video's web page: the visit goes into the play
// history as the album's first episode.
struct QVWebAlbumVisit {
    std::string id;
    std::string title;
    std::string label;
    std::string image;
    std::string source;
    std::int64_t categoryId = 0;
    std::vector<std::shared_ptr<QVPlayableItem>> videos;
};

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
    // The record of a list row's identity (historyRowId).
    std::shared_ptr<QVHistoryItem> historyItemWithRowId(const std::string& rowId);
    // Stores the records for the current user, each in place of the stored record of the same album or video
    // (keeping its picture and title when the new one has none), and saves once. `synced` marks records the
    // server already holds.
    void addItemsToDB(const std::vector<std::shared_ptr<QVHistoryItem>>& items, bool synced = false);
    // Deletes the stored rows of the records and saves once.
    void removeItemsFromDB(const std::vector<std::shared_ptr<QVHistoryItem>>& items);

    // Uploads the stored records of the current user as a batch when a user is logged in; the server's
    // acceptance marks them synced (so a logout may drop them). `completion` hears whether it accepted them.
    void saveHistoryItemsToRemote(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                                  std::function<void(bool)> completion);
    // Stores the record and, for a logged-in user, sends it to the server.
    void addHistoryItem(const std::shared_ptr<QVHistoryItem>& item);
    void addWebAlbumVisit(const QVWebAlbumVisit& visit);
    // Removes the records here and, for a logged-in user, on the server; when the server refuses or does
    // not answer, the removed rows come back and `completion` hears false.
    void removeHistoryItems(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                            std::function<void(bool)> completion);
    // Loads one page of the server's history, merges it into the store and reports the whole local history
    // and whether the server has no more.
    void loadHistoryItemsFromRemote(
        std::function<void(const std::vector<std::shared_ptr<QVHistoryItem>>&, bool)> completion,
        std::function<void()> errorProcesser);

    // The editable list's data source: the stored records as rows; loads from the server for a logged-in
    // user (all local rows otherwise); deletes here and on the server; opens a record in the player, or as
    // its web page when native playback is off.
    std::string titleForEditableController(QVEditableViewController& list) override;
    std::vector<QVEditableItemPtr> getItemsForEditableController(QVEditableViewController& list) override;
    void editableControllerSetRefresh(QVEditableViewController& list) override;
    void loadMoreItems(QVEditableViewController& list, LoadCompletion completion,
                       ErrorProcesser errorProcesser) override;
    void deleteItemsByIds(QVEditableViewController& list, const std::vector<std::string>& ids,
                          std::function<void(bool)> completion) override;
    UIViewPtr getEmptyViewForEditableController(QVEditableViewController& list) override;
    void didSelectItemId(QVEditableViewController& list, const std::string& itemId) override;

    // Loads started, for the shell's checks.
    int remoteLoads = 0;

  private:
    void sendSyncRequest(const std::vector<std::shared_ptr<QVHistoryItem>>& items, int action,
                         std::function<void(bool accepted)> completion);
    // Marks the rows of `owner` that still hold exactly the sent records as on the server.
    void markSynced(const std::vector<std::shared_ptr<QVHistoryItem>>& items, const std::string& owner);
    std::shared_ptr<HistoryItem> storedRow(const std::string& videoId, const std::string& albumId,
                                           const std::string& owner);
    // The forms of the public ones for a user already read.
    std::vector<std::shared_ptr<QVHistoryItem>> allHistoryItems(const std::string& owner);
    void addItemsToDB(const std::vector<std::shared_ptr<QVHistoryItem>>& items, bool synced,
                      const std::string& owner);

    std::shared_ptr<QVSingleHistoryRequest> addRequest;
    std::shared_ptr<QVPostBaseRequest> syncRequest;
    // What the pending sync tells its caller; a request that replaces it tells it first that its records
    // did not reach the server.
    std::function<void(bool accepted)> syncCompletion;
    std::shared_ptr<QVGetBaseRequest> listRequest;
};
