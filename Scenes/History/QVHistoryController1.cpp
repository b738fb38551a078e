#include "Scenes/History/QVHistoryController1.h"

#include "App/API/Models/HistoryItem.h"
#include "App/GlobalSingleton.h"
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
    if (auto context = CoreDataStack::defaultContext()) {
        auto rows = item->id.empty() || item->contentType == QVHistoryItemContentType::Video
                        ? HistoryItem::findByVideoID(*context, item->videos.empty() || !item->videos.front()
                                                                   ? std::string()
                                                                   : item->videos.front()->id)
                        : HistoryItem::findByRecordID(*context, item->id);
        auto row = rows.empty() ? context->create<HistoryItem>() : rows.front();
        row->setHistory(*item);
        row->setSyncFlag(0);
        context->saveAndWait();
    }
    if (GlobalSingleton::userinfoModel()) {
        saveHistoryItemsToRemote({item}, nullptr);
    }
}
