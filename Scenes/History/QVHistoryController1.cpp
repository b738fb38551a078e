#include "Scenes/History/QVHistoryController1.h"

#include "App/API/Models/HistoryItem.h"
#include "App/API/Models/QVUserinfoModel.h"
#include "App/GlobalSingleton.h"
#include "Scenes/History/QVHistoryRecord.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"

std::shared_ptr<QVHistoryController1> QVHistoryController1::shared() {
    static auto controller = std::make_shared<QVHistoryController1>();
    return controller;
}

void QVHistoryController1::saveHistoryItemsToRemote(const std::vector<std::shared_ptr<QVHistoryItem>>& items,
                                                    std::function<void()> completion) {
    std::vector<std::shared_ptr<QVHistoryItem>> pending;
    for (const auto& item : items) {
        if (item) {
            pending.push_back(item);
        }
    }
    uploads.push_back(std::move(pending));
    if (uploads.size() > kKeptUploads) {
        uploads.pop_front();
    }
    if (completion) {
        completion();
    }
}

void QVHistoryController1::loadHistoryItemsFromRemote(
    std::function<void(const std::vector<std::shared_ptr<QVHistoryItem>>&, bool)> completion,
    std::function<void()>) {
    ++remoteLoads;
    if (completion) {
        completion({}, false);
    }
}

void QVHistoryController1::addHistoryItem(const std::shared_ptr<QVHistoryItem>& item) {
    if (!item) {
        return;
    }
    addItemsToDB({item});
    if (GlobalSingleton::userinfoModel()) {
        saveHistoryItemsToRemote({item}, nullptr);
    }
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
    std::vector<std::shared_ptr<QVHistoryItem>> items;
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return items;
    }
    const auto owner = currentOwner();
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
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return nullptr;
    }
    const auto owner = currentOwner();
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
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    const auto owner = currentOwner();
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        if (!item->videos.empty()) {
            if (auto row = dbHistoryObject(historyVideoId(*item), item->id)) {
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
    for (const auto& item : items) {
        if (!item || item->videos.empty()) {
            continue;
        }
        if (auto row = dbHistoryObject(historyVideoId(*item), item->id)) {
            context->deleteObject(row);
        }
    }
    context->saveAndWait();
}
