/*
 * Keeps the user's favourites in memory and serves them to the editable list: it loads pages, adds
 * and deletes favourites, and opens the chosen one. The items vector is the shared state. Loading
 * replaces or extends it, deletion takes records out before the service answers and puts them back
 * on failure, and rows are built from it afresh. Rows, deletion and selection all find a record by
 * the text of favorItemId. Reply handlers reach the list through a weak pointer to shared(), so
 * the loading and deleting methods count on running on that instance.
 */
#include "Scenes/Favorite/QVFavoriteController.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "App/API/LevelledLogger.h"
#include "App/API/Models/QVFavoriteListResponse.h"
#include "App/API/Models/QVFavoriteSyncResponse.h"
#include "App/API/QVRequestWithResponse.h"
#include "App/AppDelegate.h"
#include "Scenes/Favorite/QVCollectedAidsManager.h"
#include "Scenes/Favorite/QVFavorReplies.h"
#include "Scenes/Favorite/QVFavorRequests.h"
#include "Scenes/History/QVHistoryController1.h"
#include "Scenes/History/QVListViews.h"
#include "Scenes/Player/QVPlayerViewController.h"
#include "Scenes/Player/QVWebViewController.h"
#include "Scenes/TopicDetail/QVSubjectViewController1.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UINavigationController.h"

namespace {

// Each row copies its record, so rows already handed out do not follow later changes to items.
std::vector<QVEditableItemPtr> favorRows(const std::vector<QVFavorItem>& records) {
    std::vector<QVEditableItemPtr> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        rows.push_back(std::make_shared<QVFavorRow>(record));
    }
    return rows;
}

}  // namespace

std::shared_ptr<QVFavoriteController> QVFavoriteController::shared() {
    static auto controller = std::make_shared<QVFavoriteController>();
    return controller;
}

// A new add cancels the pending one, so only the latest call can expect its completion. The list
// itself is not touched: the new favourite shows up once a page containing it is loaded.
void QVFavoriteController::addFavor(const QVFavorItem& item, std::function<void(bool)> completion) {
    if (addRequest_) {
        addRequest_->cancelRequest();
    }
    addRequest_ = std::make_shared<QVAddFavorRequest>();
    // The content type goes out as its raw value, one above its place in the list of kinds.
    QVParams parameters{{"type", static_cast<std::int64_t>(item.contentType)},
                        {"source", item.source},
                        {"seid", item.seid},
                        {"bucket", item.bucket},
                        {"rid", item.rid}};
    // Each kind is named by its own keys: an album by aid, cid and vid, a video by cid and vid, a
    // subject by tid alone. Other kinds send only the common parameters above.
    switch (item.contentType) {
        case QVFeedItemContentType::Album:
            parameters["aid"] = item.aid;
            parameters["cid"] = item.categoryId;
            parameters["vid"] = item.vid;
            break;
        case QVFeedItemContentType::Video:
            parameters["cid"] = item.categoryId;
            parameters["vid"] = item.vid;
            break;
        case QVFeedItemContentType::Subject:
            parameters["tid"] = item.tid;
            break;
        default:
            break;
    }
    addRequest_->dynamicParameters = std::move(parameters);
    addRequest_->startRequest([completion](const std::any& model, std::shared_ptr<Error> error) {
        const auto* code = std::any_cast<std::string>(&model);
        // A transport error, a reply without a code and any code other than these two all count as
        // failure.
        const bool success = !error && code && (*code == "0" || *code == "20001");
        if (completion) {
            completion(success);
        }
    });
}

// Takes the records out of items at once, so the list shrinks before the service answers, and
// sends them as one array. The records must not be the items vector itself, because the loop
// erases from items while reading them; deleteItemsByIds passes copies for this reason. A record
// that is not in items is still sent.
void QVFavoriteController::removeFavorItems(const std::vector<QVFavorItem>& records,
                                            std::function<void(bool)> completion) {
    auto data = nlohmann::json::array();
    std::vector<QVFavorItem> taken;
    for (const auto& record : records) {
        const auto id = favorItemId(record);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (favorItemId(*it) == id) {
                taken.push_back(*it);
                // A reverse iterator's base() points one element past the one it names, so the
                // next one's base() is the match itself: in [a, b, c] with it at b, it.base() is c
                // and next(it).base() is b. The erase invalidates it, so the loop has to stop
                // right here.
                items.erase(std::next(it).base());
                break;
            }
        }
        // The time is the start of the record's day in whole seconds, or the present moment when
        // its date cannot be read.
        data.push_back({{"type", static_cast<std::int64_t>(record.contentType)},
                        {"relatedId", record.favorId},
                        {"time", static_cast<std::int64_t>(QVFavorRow(record).itemTimestamp())},
                        {"action", 1},
                        {"source", record.source}});
    }
    auto request = std::make_shared<QVRequestWithResponse<QVFavoriteSyncResponse>>();
    std::weak_ptr<QVFavoriteController> weak = shared();
    // Favourites the service did not confirm as deleted are still the user's: they go back into the list.
    auto finish = [weak, taken, completion](bool done) {
        auto self = weak.lock();
        if (self && !done) {
            // Only records that were really taken out return, and they go to the end of the list,
            // not to their old places.
            self->items.insert(self->items.end(), taken.begin(), taken.end());
        }
        if (completion) {
            completion(done);
        }
    };
    request->requestCompleteWithResponse = [finish](std::shared_ptr<QVFavoriteSyncResponse> reply) {
        std::int64_t code = 0;
        bool done = false;
        if (reply->code) {
            const auto& text = *reply->code;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
            // The code arrives as text and must be an integer throughout before handleResponseCode
            // judges it; an absent or malformed code counts as failure and restores the records.
            done = ec == std::errc() && end == text.data() + text.size() && handleResponseCode(code);
        }
        finish(done);
    };
    request->errorProcesser = [finish](std::shared_ptr<Error>) { finish(false); };
    syncRequest_ = request;
    request->startRequest("POST", QVParams{{"data", data}}, std::nullopt);
}

std::string QVFavoriteController::titleForEditableController(QVEditableViewController&) {
    return "收藏";
}

std::vector<QVEditableItemPtr> QVFavoriteController::getItemsForEditableController(
    QVEditableViewController&) {
    return favorRows(items);
}

void QVFavoriteController::editableControllerSetRefresh(QVEditableViewController&) {
    // Only marks the next load as a refresh. The old items stay until that reply arrives, and
    // after a failed load the flag is still set, so the next attempt starts from 0 again.
    refreshFlag = true;
}

// Asks for the page after the items already held, or for the first page when a refresh is due. On
// success the completion gets rows for the whole list, not just for the new page. The completion
// must be callable, while errorProcesser may be empty.
void QVFavoriteController::loadMoreItems(QVEditableViewController&, LoadCompletion completion,
                                         ErrorProcesser errorProcesser) {
    auto request = std::make_shared<QVRequestWithResponse<QVFavoriteListResponse>>();
    std::weak_ptr<QVFavoriteController> weak = shared();
    request->requestCompleteWithResponse = [weak, completion](std::shared_ptr<QVFavoriteListResponse> reply) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (reply->items) {
            std::vector<QVFavorItem> page;
            for (const auto& entry : *reply->items) {
                if (entry) {
                    page.push_back(favorItemFromListEntry(*entry));
                }
            }
            // A page shorter than the limit is taken as the last one. The size is read before the
            // refresh branch moves the page away, and null entries do not count towards it.
            const bool noMore = page.size() < static_cast<std::size_t>(kPageSize);
            if (self->refreshFlag) {
                self->items = std::move(page);
            } else {
                self->items.insert(self->items.end(), page.begin(), page.end());
            }
            self->refreshFlag = false;
            completion(favorRows(self->items), noMore);
            return;
        }
        // A reply without a list ends the paging. During a refresh it also empties the list;
        // otherwise the items loaded so far are kept although the completion receives no rows.
        if (self->refreshFlag) {
            self->items.clear();
        }
        self->refreshFlag = false;
        completion({}, true);
    };
    request->errorProcesser = [errorProcesser](std::shared_ptr<Error> error) {
        if (errorProcesser) {
            errorProcesser(std::move(error));
        }
    };
    // Replacing the stored request drops the reply of the one before.
    listRequest_ = request;
    // With 40 items held the next page starts at 40, while a refresh starts at 0 however many are
    // held.
    const auto start = refreshFlag ? 0 : static_cast<std::int64_t>(items.size());
    request->startRequest("GET", QVParams{{"start", start}, {"limit", kPageSize}}, std::nullopt);
}

// Ids that match no item are ignored. The matches are copied out first, since removeFavorItems
// changes items while it works.
void QVFavoriteController::deleteItemsByIds(QVEditableViewController&, const std::vector<std::string>& ids,
                                            std::function<void(bool)> completion) {
    std::vector<QVFavorItem> chosen;
    std::vector<std::string> albumIds;
    for (const auto& record : items) {
        if (std::find(ids.begin(), ids.end(), favorItemId(record)) != ids.end()) {
            chosen.push_back(record);
            albumIds.push_back(record.favorId);
        }
    }
    removeFavorItems(chosen, [albumIds, completion](bool success) {
        // An album the service still holds as a favourite stays marked as one.
        if (success) {
            QVCollectedAidsManager::sharedInstance()->removeItems(albumIds);
        } else {
            QV_LOG_ERROR("删除收藏失败");
        }
        if (completion) {
            completion(success);
        }
    });
}

UIViewPtr QVFavoriteController::getEmptyViewForEditableController(QVEditableViewController& list) {
    return QVFavorEmptyView::create(list.view()->bounds());
}

// Opens a subject on its topic page, and any other kind in the player or on a web page depending
// on a stored setting. An unknown id or a list outside a navigation controller does nothing.
void QVFavoriteController::didSelectItemId(QVEditableViewController& list, const std::string& itemId) {
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const QVFavorItem& record) { return favorItemId(record) == itemId; });
    if (found == items.end()) {
        return;
    }
    // A copy, so the record stays valid even if items changes while pages are being pushed.
    const QVFavorItem record = *found;
    auto navigation = list.navigationController();
    if (!navigation) {
        return;
    }
    if (record.contentType == QVFeedItemContentType::Subject) {
        auto topic = std::make_shared<QVSubjectViewController1>();
        topic->tid = record.favorId;
        navigation->pushViewController(topic, true);
        return;
    }
    // Subjects have already returned, so this setting does not affect them. A key that was never
    // stored reads as false and leads to the web page.
    if (UserDefaults::standardUserDefaults()->boolForKey(AppDelegate::QVACCompleteKey)) {
        const bool album = record.contentType == QVFeedItemContentType::Album;
        QVDetailsParameterData data;
        data.cid = record.categoryId;
        // Exactly one of gvid and gaid takes the favourite's id: gaid for an album, gvid for any
        // other kind.
        data.gvid = album ? std::string() : record.favorId;
        data.gaid = album ? record.favorId : std::string();
        data.title = record.title;
        data.type = record.contentType;
        data.source = record.source;
        data.refPageId = "00S0020014";
        auto player = std::make_shared<QVPlayerViewController>();
        player->parameterData = data;
        navigation->pushViewController(player, true);
        return;
    }
    auto web = std::make_shared<QVWebViewController>();
    web->setTitle(record.title);
    web->url = record.pageUrl;
    navigation->pushViewController(web, true);
    // Only the web path adds a history entry here. The entry is filed as an album with a single
    // episode, whatever the favourite's kind, and carries the page address so that it holds what
    // is needed to open the page.
    auto visit = std::make_shared<QVHistoryItem>();
    visit->contentType = QVHistoryItemContentType::Album;
    visit->id = record.favorId;
    visit->playEpisode = 1;
    visit->episodeNum = 1;
    visit->title = record.title;
    visit->label = record.categoryName;
    auto video = std::make_shared<QVPlayableItem>();
    video->id = record.vid;
    video->url = record.pageUrl;
    video->title = record.title;
    visit->videos.push_back(video);
    visit->source = record.source;
    visit->channelId = std::to_string(record.categoryId);
    visit->image = record.image;
    // The entry is dated by this visit, not by the day the favourite was made.
    visit->recordDate = qvDateFromSeconds(favorNowSeconds());
    QVHistoryController1::shared()->addHistoryItem(visit);
}
