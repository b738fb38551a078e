#include "Scenes/History/QVHistoryController1.h"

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
