/*
 * Fetches, decrypts and maps the upgrade reply, then passes it to a caller's block. The request's
 * main() sets its outcome and posts one completion notification, for success or failure. The
 * fetcher listens for that notification, reads the outcome from the command and hands it to the
 * block on the main queue. The fetcher must be owned by a shared_ptr, as its callbacks hold weak
 * references to it.
 */
#include "Scenes/Splash/QVUpgradeRequest.h"

#include <algorithm>
#include <cctype>

#include "App/API/Models/QVUpgradeRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "App/Error+QV.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

QVUpgradeRequest::QVUpgradeRequest() {
    completionNotificationName = kNotificationName;
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->back : std::string()) + "/tovik/localjs";
}

std::optional<std::string> QVUpgradeRequest::replyKey() {
    auto value = QVSettings::value(kReplyKeySetting);
    // The unsigned char parameter below matters: isdigit is undefined for negative char values.
    if (!value || value->size() != 16 ||
        !std::all_of(value->begin(), value->end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    return value;
}

void QVUpgradeRequest::main() {
    auto request = createRequestObject(urlHeader);
    std::shared_ptr<HTTPURLResponse> response;
    std::shared_ptr<Error> failure;
    auto body = sendSynchronousRequest(request, &response, &failure);
    if (!body) {
        error = failure;
        sendCompletionFailureNotification();
        return;
    }
    if (!wasCallSuccessful(response, nullptr)) {
        // The failure goes out with a null error here and when mapping fails, so a caller must not
        // read a null error as success.
        error = nullptr;
        sendCompletionFailureNotification();
        return;
    }
    auto key = replyKey();
    auto text = key ? decodeJSON(*body, *key) : std::nullopt;
    if (!text) {
        error = initWithMsg("decrypt failed, code: -1");
        sendCompletionFailureNotification();
        return;
    }
    auto item = QVMapper<QVUpgradeRequest_Item>::fromJSONString(*text);
    if (!item) {
        error = nullptr;
        sendCompletionFailureNotification();
        return;
    }
    // The results and the status are set before the notification, because the listener reads both
    // from the command.
    results = item;
    status = 1;
    sendCompletionNotification();
}

QVUpgradeFetcher::~QVUpgradeFetcher() {
    // The listener is registered under this object's address, so it is removed before that address
    // goes away.
    if (command_) {
        command_->stopListeningForMyCompletion(this);
    }
}

void QVUpgradeFetcher::startFetch(Block completion) {
    block = std::move(completion);
    command_ = std::make_shared<QVUpgradeRequest>();
    std::weak_ptr<QVUpgradeFetcher> weak = weak_from_this();
    // The listener is in place before the operation is queued, so an early completion is not
    // missed.
    command_->listenForMyCompletion(this, [weak](const Notification& notification) {
        if (auto self = weak.lock()) {
            self->fetchComplete(notification);
        }
    });
    command_->enqueueOperation();
}

void QVUpgradeFetcher::cancelFetch() {
    if (command_) {
        command_->stopListeningForMyCompletion(this);
    }
    // Clearing the block also stops a delivery already waiting on the main queue, since the block
    // is tested again there.
    block = nullptr;
}

void QVUpgradeFetcher::fetchComplete(const Notification& notification) {
    auto command = notification.objectAs<BaseCommand>();
    if (!command) {
        return;
    }
    std::weak_ptr<QVUpgradeFetcher> weak = weak_from_this();
    std::shared_ptr<QVUpgradeRequest_Item> item;
    // The type is compared first because any_cast throws on a mismatch; other contents leave item
    // null and take the failure path.
    if (command->results.type() == typeid(std::shared_ptr<QVUpgradeRequest_Item>)) {
        item = std::any_cast<std::shared_ptr<QVUpgradeRequest_Item>>(command->results);
    }
    if (command->status == 1 && item) {
        command_->stopListeningForMyCompletion(this);
        DispatchQueue::main().async([weak, item] {
            if (auto self = weak.lock(); self && self->block) {
                self->block(item, nullptr);
            }
        });
        return;
    }
    auto failure = command->error;
    DispatchQueue::main().async([weak, failure] {
        if (auto self = weak.lock(); self && self->block) {
            self->block({}, failure);
        }
    });
}
