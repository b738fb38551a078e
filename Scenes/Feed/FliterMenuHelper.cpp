/*
 * Fetches the channel filter list, keeps the last outcome in result or networkErr, and announces
 * it through the notification centre. Callers therefore start a request, wait for one of the two
 * notifications and then read the fields or look up a channel. A failed request leaves the earlier
 * list in place, so lookups go on working with it.
 */
#include "Scenes/Feed/FliterMenuHelper.h"

#include <string>

#include "App/API/FliterListAPI.h"
#include "App/API/Models/FliterListResponse.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"

std::shared_ptr<FliterMenuHelper> FliterMenuHelper::sharedInstance() {
    static auto helper = std::make_shared<FliterMenuHelper>();
    return helper;
}

FliterMenuHelper::FliterMenuHelper() : fliterListReq_(std::make_shared<FliterListAPI>()) {}

void FliterMenuHelper::startReq() {
    // shared_from_this needs an owning shared_ptr, which sharedInstance provides.
    std::weak_ptr<FliterMenuHelper> weak = shared_from_this();
    fliterListReq_->startRequestWithCache([weak](const std::any& model, std::shared_ptr<Error> error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The pointer form of any_cast gives null for an empty or differently typed model instead
        // of throwing, so both take the failure path.
        auto reply = std::any_cast<std::shared_ptr<FliterListResponse>>(&model);
        if (reply && *reply && (*reply)->items) {
            self->result = *(*reply)->items;
            self->networkErr = nullptr;
            NotificationCenter::defaultCenter().postNotificationName(kFinishNotification);
            return;
        }
        NotificationCenter::defaultCenter().postNotificationName(kErrorNotification, error);
        self->networkErr = error;
    });
}

std::optional<std::vector<std::shared_ptr<subCategoryItem>>> FliterMenuHelper::subCategoryItemsForChannel(
    std::int64_t channelId) {
    // The list holds channel ids as text, so channel 16 is matched as "16".
    auto text = std::to_string(channelId);
    for (const auto& item : result) {
        if (item && item->cid == text) {
            // A listed channel without sub-categories gives an empty vector, which callers can
            // tell from nullopt for an unlisted one.
            if (!item->sCategory) {
                return std::vector<std::shared_ptr<subCategoryItem>>{};
            }
            return *item->sCategory;
        }
    }
    return std::nullopt;
}
