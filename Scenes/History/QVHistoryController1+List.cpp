// The play history as the data source of the editable list.
#include <cmath>

#include "App/AppDelegate.h"
#include "App/GlobalSingleton.h"
#include "Scenes/Download/QVDownloadController.h"
#include "Scenes/History/QVEditableViewController.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/History/QVHistoryRecord.h"
#include "Scenes/History/QVHistoryRow.h"
#include "Scenes/History/QVListViews.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UINavigationController.h"

namespace {

// Wraps each record in a list row, keeping the order and sharing the record rather than copying
// it.
std::vector<QVEditableItemPtr> historyRows(const std::vector<std::shared_ptr<QVHistoryItem>>& records) {
    std::vector<QVEditableItemPtr> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        rows.push_back(std::make_shared<QVHistoryRow>(record));
    }
    return rows;
}

}  // namespace

std::string QVHistoryController1::titleForEditableController(QVEditableViewController&) {
    return "历史";
}

std::vector<QVEditableItemPtr> QVHistoryController1::getItemsForEditableController(
    QVEditableViewController&) {
    return historyRows(allHistoryItems());
}

void QVHistoryController1::editableControllerSetRefresh(QVEditableViewController&) {
    // Makes the next remote load ask from position 0. The loader clears the flag only once a page
    // has been stored, so after a failed load the next try starts from the first page again.
    refreshFlag = true;
}

void QVHistoryController1::loadMoreItems(QVEditableViewController&, LoadCompletion completion,
                                         ErrorProcesser errorProcesser) {
    // With nobody logged in there is no remote list to page through: the stored records are the
    // whole list, and the completion runs before this method returns.
    if (!GlobalSingleton::userinfoModel()) {
        completion(historyRows(allHistoryItems()), true);
        return;
    }
    // The completion receives all the stored records visible to the user after the merge, not just
    // the new page, so the list can replace its rows. The loader's failure callback carries no
    // reason, hence the null error.
    loadHistoryItemsFromRemote([completion](const std::vector<std::shared_ptr<QVHistoryItem>>& records,
                                            bool noMore) { completion(historyRows(records), noMore); },
                               [errorProcesser] {
                                   if (errorProcesser) {
                                       errorProcesser(nullptr);
                                   }
                               });
}

void QVHistoryController1::deleteItemsByIds(QVEditableViewController&, const std::vector<std::string>& ids,
                                            std::function<void(bool)> completion) {
    std::vector<std::shared_ptr<QVHistoryItem>> records;
    // Ids that no longer match a stored record are dropped. When nobody is logged in or no record
    // is found, removeHistoryItems returns without calling the completion, so callers can't wait
    // for it.
    for (const auto& id : ids) {
        if (auto record = historyItemWithRowId(id)) {
            records.push_back(record);
        }
    }
    removeHistoryItems(records, std::move(completion));
}

UIViewPtr QVHistoryController1::getEmptyViewForEditableController(QVEditableViewController&) {
    return QVHistoryEmptyView::create(CGRectZero);
}

void QVHistoryController1::didSelectItemId(QVEditableViewController& list, const std::string& itemId) {
    // The record is read from the store again by its row id, so a row whose record has gone
    // meanwhile opens nothing.
    auto record = historyItemWithRowId(itemId);
    if (!record) {
        return;
    }
    auto navigation = list.navigationController();
    // Until this flag is set, a row opens the web page of its first video, with an empty url if it
    // has none, and the player code below isn't reached.
    if (!UserDefaults::standardUserDefaults()->boolForKey(AppDelegate::QVACCompleteKey)) {
        auto web = std::make_shared<QVWebViewController>();
        web->setTitle(record->title);
        web->url =
            record->videos.empty() || !record->videos.front() ? std::string() : record->videos.front()->url;
        if (navigation) {
            navigation->pushViewController(web, true);
        }
        // The visit counts as a new viewing: the current time makes the record the newest, and
        // addHistoryItem replaces the stored row and, with a user logged in, sends it to the
        // service.
        record->recordDate = qvDateFromSeconds(
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
        addHistoryItem(record);
        return;
    }
    QVDetailsParameterData data;
    // A channel id that doesn't start with a number gives 0 here.
    data.cid = std::atoll(record->channelId.c_str());
    data.gvid = historyVideoId(*record);
    data.gaid = record->contentType == QVHistoryItemContentType::Video ? std::string() : record->id;
    data.source = record->source;
    data.type = record->contentType == QVHistoryItemContentType::Video ? QVFeedItemContentType::Video
                                                                       : QVFeedItemContentType::Album;
    const std::string firstVideo =
        record->videos.empty() || !record->videos.front() ? std::string() : record->videos.front()->id;
    std::vector<std::shared_ptr<QVDownloadItem>> downloads;
    std::shared_ptr<QVDownloadItem> local;
    // Collects the album's finished downloads and picks out the one for the record's first video.
    // With episodes 1 and 3 downloaded, a record at episode 3 gets both in the list and plays as
    // local; a record at episode 2 leaves local null, and the list goes unused.
    for (const auto& item : QVDownloadController::shared().allItems) {
        if (item && item->status == QVDownloadItemStatus::Finished && item->aid == record->id) {
            downloads.push_back(item);
            if (!local && item->vid == firstVideo) {
                local = item;
            }
        }
    }
    if (local) {
        // The download's own title, order and source replace the record's, and the type becomes
        // Album whatever the record was.
        data.title = local->atitle;
        data.order = local->order;
        data.source = local->source;
        data.type = QVFeedItemContentType::Album;
        data.isLocal = true;
        data.downloadLocal = downloads;
        if (local->fileType == QVDownloadItemType::M3U8) {
            GlobalSingleton::startHTTPServer();
        }
        local->watchFlag = true;
        local->saveToDB();
    }
    data.refPageId = "00S0020015";
    auto player = std::make_shared<QVPlayerViewController>();
    player->parameterData = data;
    // A record watched to its end starts again from the beginning.
    const double watched = std::trunc(record->playTime);
    // With a duration of 1500, a playTime of 1499.6 truncates to 1499, one second short, and
    // restarts at 0; 1498.9 truncates to 1498 and resumes at 1498.9. The first test keeps a
    // duration of 0 from counting as finished when playTime is near 0.
    const bool finished =
        record->duration >= 1 && std::fabs(static_cast<double>(record->duration) - watched) <= 1;
    player->playVideoTime = finished ? 0 : record->playTime;
    if (navigation) {
        navigation->pushViewController(player, true);
    }
}
