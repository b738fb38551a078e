#include "Scenes/History/QVHistoryController1.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVSingleHistoryResponse.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVDateTransform.h"
#include "App/API/QVGetBaseRequest.h"
#include "App/API/QVLogger.h"
#include "App/API/QVMapper.h"
#include "App/API/QVPostBaseRequest.h"
#include "App/API/QVRequestWithResponseBase.h"
#include "App/GlobalSingleton.h"
#include "Scenes/History/QVHistoryRecord.h"
#include "Scenes/History/QVHistoryRequests.h"
#include "Scenes/History/QVHistoryServerRows.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// The list page handed over as text: its rows give the time as a number, which the synchronised item's
// text field does not take, so the merge reads the rows itself.
class QVHistoryPageRequest : public QVSyncHistoryRequest {
  public:
    std::any responseToModel(const std::optional<std::string>& text) override {
        return QVGetBaseRequest::responseToModel(text);
    }
};

// The logged-in user's token; empty when nobody is logged in.
std::string historyToken() {
    auto user = GlobalSingleton::userinfoModel();
    return user && user->token ? *user->token : std::string();
}

// Decimal digits as a whole number; none for any other text.
std::optional<std::int64_t> historyCodeNumber(const std::string& digits) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc() && end == digits.data() + digits.size()) {
        return value;
    }
    return std::nullopt;
}

// The reply's "code" as a whole number; none when the reply has none or it is not one.
std::optional<std::int64_t> historyReplyCode(const std::any& model) {
    const auto* text = std::any_cast<std::string>(&model);
    if (!text) {
        return std::nullopt;
    }
    auto reply = nlohmann::json::parse(*text, nullptr, false);
    if (!reply.is_object()) {
        return std::nullopt;
    }
    auto code = reply.find("code");
    if (code == reply.end()) {
        return std::nullopt;
    }
    if (code->is_number_integer()) {
        return code->get<std::int64_t>();
    }
    if (code->is_string()) {
        return historyCodeNumber(code->get_ref<const std::string&>());
    }
    return std::nullopt;
}

// Readies a server record to replace the local one; false when the local one is newer and stays. The
// server's row never takes progress away from the same episode.
bool historyMergeServerRecord(QVHistoryItem& record, const QVHistoryItem& local) {
    if (local.recordDate && (!record.recordDate || *local.recordDate > *record.recordDate)) {
        return false;
    }
    if (record.image.empty()) {
        record.image = local.image;
    }
    if (record.title.empty()) {
        record.title = local.title;
    }
    auto localVideo = historyCurrentVideo(local);
    if (!record.videos.empty() && record.videos.front()->title.empty() && !local.videos.empty()) {
        record.videos.front()->title = local.videos.front()->title;
    }
    if (localVideo && historyVideoId(record) == localVideo->id && record.playTime < local.playTime &&
        record.playTime <= 0) {
        record.playTime = local.playTime;
    }
    return true;
}

}  // namespace

std::shared_ptr<QVHistoryController1> QVHistoryController1::shared() {
    static auto controller = std::make_shared<QVHistoryController1>();
    return controller;
}

void QVHistoryController1::addWebAlbumVisit(const QVWebAlbumVisit& visit) {
    auto record = std::make_shared<QVHistoryItem>();
    record->contentType = QVHistoryItemContentType::Album;
    record->id = visit.id;
    record->title = visit.title;
    record->playEpisode = 1;
    record->episodeNum = 1;
    record->label = visit.label;
    record->videos = visit.videos;
    record->source = visit.source;
    record->channelId = std::to_string(visit.categoryId);
    record->image = visit.image;
    record->recordDate = std::chrono::time_point_cast<QVDate::duration>(std::chrono::system_clock::now());
    addHistoryItem(record);
}

void QVHistoryController1::addHistoryItem(const std::shared_ptr<QVHistoryItem>& item) {
    if (!item) {
        return;
    }
    addItemsToDB({item});
    auto token = historyToken();
    if (token.empty()) {
        return;
    }
    if (addRequest) {
        addRequest->cancelRequest();
    }
    auto request = std::make_shared<QVSingleHistoryRequest>();
    request->dynamicParameters = {{"token", token},
                                  {"id", historyVideoId(*item)},
                                  {"cid", item->channelId},
                                  {"aid", item->id},
                                  {"playtime", std::to_string(static_cast<std::int64_t>(item->playTime))},
                                  {"source", item->source},
                                  {"duration", std::to_string(item->duration)}};
    std::weak_ptr<QVHistoryController1> weak = shared();
    request->startRequest(
        [weak, item, owner = currentOwner()](const std::any& model, std::shared_ptr<Error> error) {
            const auto* reply = std::any_cast<std::shared_ptr<QVSingleHistoryResponse>>(&model);
            auto code = error || !reply ? std::nullopt : historyCodeNumber((*reply)->code);
            auto self = weak.lock();
            if (code && self && handleResponseCode(*code)) {
                self->markSynced({item}, owner);
            }
        });
    addRequest = request;
}

void QVHistoryController1::saveHistoryItemsToRemote(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                                                    std::function<void(bool)> completion) {
    // Only the current user's records (and the device's) go, never those another user left behind.
    std::vector<std::shared_ptr<QVHistoryItem>> own;
    for (const auto& item : items) {
        if (item && !item->videos.empty() && dbHistoryObject(historyVideoId(*item), item->id)) {
            own.push_back(item);
        }
    }
    std::weak_ptr<QVHistoryController1> weak = shared();
    // The rows belong to whoever sent them, also when the reply comes after a logout.
    sendSyncRequest(own, 0, [weak, own, completion, owner = currentOwner()](bool accepted) {
        if (auto self = weak.lock(); self && accepted) {
            self->markSynced(own, owner);
        }
        if (completion) {
            completion(accepted);
        }
    });
}

void QVHistoryController1::removeHistoryItems(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                                              std::function<void(bool)> completion) {
    struct Removed {
        std::string json;
        std::string owner;
        double syncFlag;
        std::string videoId;
        std::string albumId;
        double recorded;
    };
    std::vector<Removed> removed;
    std::vector<std::shared_ptr<QVHistoryItem>> gone;
    for (const auto& item : items) {
        if (!item || item->videos.empty()) {
            continue;
        }
        if (auto row = dbHistoryObject(historyVideoId(*item), item->id)) {
            auto stored = row->history();
            double recorded = stored && stored->recordDate ? qvSecondsSince1970(*stored->recordDate) : 0;
            removed.push_back({row->jsonPresentation(), row->ownerID(), row->syncFlag(),
                               historyVideoId(*item), item->id, recorded});
            if (stored) {
                gone.push_back(stored);
            }
        }
    }
    removeItemsFromDB(items);
    if (historyToken().empty() || gone.empty()) {
        return;
    }
    std::weak_ptr<QVHistoryController1> weak = shared();
    sendSyncRequest(gone, 1, [weak, removed, completion](bool accepted) {
        auto context = CoreDataStack::defaultContext();
        auto self = weak.lock();
        if (!accepted && context && self) {
            for (const auto& row : removed) {
                // The album (or video) may have been played again meanwhile: its one row stays, holding
                // whichever of the two is newer.
                auto restored = self->storedRow(row.videoId, row.albumId, row.owner);
                if (restored) {
                    auto current = restored->history();
                    double recorded =
                        current && current->recordDate ? qvSecondsSince1970(*current->recordDate) : 0;
                    if (recorded >= row.recorded) {
                        continue;
                    }
                } else {
                    restored = context->create<HistoryItem>();
                }
                restored->setJsonPresentation(row.json);
                restored->setOwnerID(row.owner);
                restored->setSyncFlag(row.syncFlag);
            }
            context->saveAndWait();
        }
        if (completion) {
            completion(accepted);
        }
    });
}

void QVHistoryController1::sendSyncRequest(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                                           int action, std::function<void(bool)> completion) {
    if (historyToken().empty() || items.empty()) {
        return;
    }
    auto data = nlohmann::json::array();
    for (const auto& item : items) {
        nlohmann::json entry = {
            {"cid", item->channelId},
            {"playTime", static_cast<std::int64_t>(item->playTime)},
            {"updateTime",
             std::to_string(item->recordDate ? static_cast<std::int64_t>(std::floor(
                                                   item->recordDate->time_since_epoch().count() * 1000))
                                             : 0)},
            {"source", item->source},
            {"durationTime", item->duration},
            {"action", action}};
        if (item->contentType == QVHistoryItemContentType::Album) {
            entry["aid"] = item->id;
            entry["vid"] = historyVideoId(*item);
        }
        data.push_back(std::move(entry));
    }
    if (syncRequest) {
        // The replaced request's cancellation must not count as the server's answer: its caller hears
        // that the records did not reach the server, so that a delete comes back rather than being lost.
        syncRequest->completedHandler = nullptr;
        syncRequest->cancelRequest();
        syncRequest.reset();
        // Heard on the main queue's next turn, so that what it starts does not run inside this request.
        if (auto replaced = std::exchange(syncCompletion, nullptr)) {
            DispatchQueue::main().async([replaced = std::move(replaced)] { replaced(false); });
        }
    }
    auto request = std::make_shared<QVPostBaseRequest>();
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    request->urlHeader = (hosts ? hosts->user : std::string()) + "/tovik/batchplayrecord";
    // The records travel beside the common parameters and the token, as further keys of the one object.
    request->dynamicParameters = {{"token", historyToken()}};
    auto body = nlohmann::json::object();
    for (const auto& [key, value] : request->parameters()) {
        body[key] = value;
    }
    body["data"] = std::move(data);
    request->postData = std::move(body);
    std::weak_ptr<QVHistoryController1> weak = shared();
    std::weak_ptr<QVPostBaseRequest> sent = request;
    syncCompletion = std::move(completion);
    syncRequest = request;
    request->startRequest([weak, sent](const std::any& model, std::shared_ptr<Error> error) {
        auto code = error ? std::nullopt : historyReplyCode(model);
        // No answer counts as a refusal: a delete must not be lost on one side only.
        bool accepted = code && handleResponseCode(*code);
        if (!accepted) {
            QVLogger::error([] { return std::optional<std::string>("sync to remote failured"); }, __func__,
                            __FILE__, __LINE__);
        }
        auto self = weak.lock();
        if (!self || self->syncRequest != sent.lock()) {
            return;
        }
        self->syncRequest.reset();
        if (auto done = std::exchange(self->syncCompletion, nullptr)) {
            done(accepted);
        }
    });
}

void QVHistoryController1::markSynced(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                                      const std::string& owner) {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    for (const auto& item : items) {
        auto row =
            item && !item->videos.empty() ? storedRow(historyVideoId(*item), item->id, owner) : nullptr;
        auto stored = row ? row->history() : nullptr;
        // A record changed since it was sent is not on the server yet: a logout must keep it.
        if (stored && *stored == *item) {
            row->setSyncFlag(1);
            row->setOwnerID(owner);
        }
    }
    context->saveAndWait();
}

void QVHistoryController1::loadHistoryItemsFromRemote(
    std::function<void(const std::vector<std::shared_ptr<QVHistoryItem>>&, bool)> completion,
    std::function<void()> errorProcesser) {
    ++remoteLoads;
    if (listRequest) {
        listRequest->cancelRequest();
    }
    auto request = std::make_shared<QVHistoryPageRequest>();
    const auto start = refreshFlag ? 0 : static_cast<std::int64_t>(allHistoryItems().size());
    const auto limit = static_cast<std::size_t>(std::max(pageSize, 0L));
    request->dynamicParameters = {
        {"token", historyToken()}, {"start", std::to_string(start)}, {"limit", std::to_string(limit)}};
    std::weak_ptr<QVHistoryController1> weak = shared();
    request->startRequest(
        [weak, completion, errorProcesser, limit](const std::any& model, std::shared_ptr<Error> error) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            const auto* text = std::any_cast<std::string>(&model);
            // The page keeps the rows it asked for, whatever a server sends beyond them.
            auto page = text && !error ? historyServerPage(*text, limit) : std::nullopt;
            if (!page) {
                if (errorProcesser) {
                    errorProcesser();
                }
                return;
            }
            // The session is read once for the page, not once per row.
            const auto owner = currentOwner();
            std::vector<std::shared_ptr<QVHistoryItem>> merged;
            for (auto& record : page->records) {
                auto row = self->storedRow(historyVideoId(*record), record->id, owner);
                if (auto local = row ? row->history() : nullptr) {
                    if (!historyMergeServerRecord(*record, *local)) {
                        continue;
                    }
                }
                merged.push_back(record);
            }
            self->addItemsToDB(merged, true, owner);
            self->refreshFlag = false;
            if (completion) {
                completion(self->allHistoryItems(owner), page->rows < limit);
            }
        });
    listRequest = request;
}

std::string QVHistoryController1::currentOwner() {
    auto user = GlobalSingleton::userinfoModel();
    if (!user) {
        return {};
    }
    if (user->userId) {
        return std::to_string(*user->userId);
    }
    return user->openId.value_or("");
}

namespace {

// Whether a row is seen by `owner`: its own rows and the device's (made while nobody was logged in).
bool historyRowVisible(const HistoryItem& row, const std::string& owner) {
    auto rowOwner = row.ownerID();
    return rowOwner.empty() || rowOwner == owner;
}

}  // namespace

std::vector<std::shared_ptr<QVHistoryItem>> QVHistoryController1::allHistoryItems() {
    return allHistoryItems(currentOwner());
}

std::vector<std::shared_ptr<QVHistoryItem>> QVHistoryController1::allHistoryItems(const std::string& owner) {
    std::vector<std::shared_ptr<QVHistoryItem>> items;
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return items;
    }
    for (const auto& row : context->findAll<HistoryItem>()) {
        if (!historyRowVisible(*row, owner)) {
            continue;
        }
        if (auto item = row->history()) {
            items.push_back(item);
        }
    }
    return items;
}

std::shared_ptr<HistoryItem> QVHistoryController1::dbHistoryObject(const std::string& videoId,
                                                                   const std::string& albumId) {
    return storedRow(videoId, albumId, currentOwner());
}

std::shared_ptr<HistoryItem> QVHistoryController1::storedRow(const std::string& wantedVideoId,
                                                             const std::string& wantedAlbumId,
                                                             const std::string& owner) {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return nullptr;
    }
    const auto videoId = HistoryItem::storedId(wantedVideoId);
    const auto albumId = HistoryItem::storedId(wantedAlbumId);
    // The record id column is indexed; a stand-alone video's row has an empty one and is told apart by the
    // whole id of its current video.
    for (const auto& row : context->findAll<HistoryItem>(Predicate::equals("recordID", albumId))) {
        if (!historyRowVisible(*row, owner)) {
            continue;
        }
        if (!albumId.empty()) {
            return row;
        }
        auto stored = row->history();
        if (stored && !stored->videos.empty() && historyVideoId(*stored) == videoId) {
            return row;
        }
    }
    return nullptr;
}

std::shared_ptr<QVHistoryItem> QVHistoryController1::historyItemWithRowId(const std::string& rowId) {
    auto [videoId, albumId] = historyRowIdParts(rowId);
    auto row = dbHistoryObject(videoId, albumId);
    return row ? row->history() : nullptr;
}

std::shared_ptr<QVHistoryItem> QVHistoryController1::historyItemWith(const std::string& itemId) {
    // Ids may hold "_" themselves: a split whose record gives back the whole identity wins over one that only
    // finds the album (an album's row is found whatever episode it holds).
    std::shared_ptr<QVHistoryItem> albumOnly;
    for (const auto& [videoId, albumId] : historyItemIdCandidates(itemId)) {
        auto row = dbHistoryObject(videoId, albumId);
        auto item = row ? row->history() : nullptr;
        if (!item) {
            continue;
        }
        if (historyItemId(*item) == videoId + "_" + albumId) {
            return item;
        }
        if (!albumOnly) {
            albumOnly = item;
        }
    }
    return albumOnly;
}

void QVHistoryController1::addItemsToDB(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                                        bool synced) {
    addItemsToDB(items, synced, currentOwner());
}

void QVHistoryController1::addItemsToDB(const std::vector<std::shared_ptr<QVHistoryItem>>& items, bool synced,
                                        const std::string& owner) {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        if (!item->videos.empty()) {
            if (auto row = storedRow(historyVideoId(*item), item->id, owner)) {
                if (auto stored = row->history()) {
                    if (item->image.empty()) {
                        item->image = stored->image;
                    }
                    if (item->title.empty()) {
                        item->title = stored->title;
                    }
                }
                context->deleteObject(row);
            }
        }
        auto row = context->create<HistoryItem>();
        row->setHistory(*item);
        row->setOwnerID(owner);
        row->setSyncFlag(synced ? 1 : 0);
    }
    context->saveAndWait();
}

void QVHistoryController1::removeItemsFromDB(const std::vector<std::shared_ptr<QVHistoryItem>>& items) {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    // The session is read once for the list, not once per row.
    const auto owner = currentOwner();
    for (const auto& item : items) {
        if (!item || item->videos.empty()) {
            continue;
        }
        if (auto row = storedRow(historyVideoId(*item), item->id, owner)) {
            context->deleteObject(row);
        }
    }
    context->saveAndWait();
}
