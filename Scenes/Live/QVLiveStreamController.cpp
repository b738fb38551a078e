/*
 * Each request sends one command and parks its completion under the command's requestId. The reply
 * is moved to the main run loop, matched to its completion there, and used to rebuild the stream
 * list. streamIndex is kept across those rebuilds, which is how a repeated request reaches the
 * next stream.
 */
#include "Scenes/Live/QVLiveStreamController.h"

#include "App/API/Models/QVLiveStreamResponse.h"
#include "App/Error+QV.h"
#include "Scenes/Live/QVFetchLiveStreamCommand.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "stream/QVOrvuStreamParser.h"

std::shared_ptr<QVLiveStreamController> QVLiveStreamController::create(std::shared_ptr<QVLiveItem> item) {
    std::shared_ptr<QVLiveStreamController> controller(new QVLiveStreamController());
    if (item && item->channelId != -1) {
        controller->streams = item->streams;
    }
    controller->liveItem = std::move(item);
    return controller;
}

QVLiveStreamController::~QVLiveStreamController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void QVLiveStreamController::fetchLiveStream(QVLiveStreamCompletion completion) {
    auto command = std::make_shared<QVFetchLiveStreamCommand>();
    command->channelId = liveItem ? liveItem->channelId : -1;
    // Parked before the command is enqueued, so that the reply finds its completion however soon
    // it comes.
    pending_[command->requestId] = std::move(completion);
    // Only the first request registers the observer; replies to later ones arrive through it too
    // and are told apart by requestId.
    if (!listening_) {
        listening_ = true;
        std::weak_ptr<QVLiveStreamController> weakSelf = shared_from_this();
        command->listenForMyCompletion(this, [weakSelf](const Notification& notification) {
            RunLoop::main().post([weakSelf, notification] {
                if (auto self = weakSelf.lock()) {
                    self->fetchStreamComplete(notification);
                }
            });
        });
    }
    command->enqueueOperation();
}

void QVLiveStreamController::fetchStreamComplete(const Notification& notification) {
    auto command = std::dynamic_pointer_cast<QVFetchLiveStreamCommand>(notification.objectAs<BaseCommand>());
    if (!command) {
        return;
    }
    auto found = pending_.find(command->requestId);
    // A requestId that is not parked here belongs to another resolver or was already answered.
    if (found == pending_.end()) {
        return;
    }
    // Taken out of the map before it is called, so the completion may start a new request at once
    // and a repeated reply finds nothing.
    auto completion = std::move(found->second);
    pending_.erase(found);
    if (!completion) {
        return;
    }
    if (command->status != 1) {
        completion(std::nullopt, Error::make("com.tovik", 0, {{"info", "fetch live stream failured"}}));
        return;
    }
    streams.reset();
    if (auto reply = std::any_cast<std::shared_ptr<QVLiveStreamResponse>>(&command->results);
        reply && *reply) {
        streams = (*reply)->rows;
    }
    // With two fetched streams and one of the item's own, requests one and two try the fetched
    // ones, the third tries the item's, and a fourth gets the error, provided the replies stay the
    // same.
    if (streams && liveItem && liveItem->streams) {
        streams->insert(streams->end(), liveItem->streams->begin(), liveItem->streams->end());
    }
    tryNextStream(completion);
}

void QVLiveStreamController::tryNextStream(const QVLiveStreamCompletion& completion) {
    // One stream a request, walking on from the previous request's: a stream that is not an address ends
    // this request, and the next request tries the stream after it.
    if (streams && streamIndex < streams->size()) {
        const auto& stream = (*streams)[streamIndex++];
        if (stream) {
            if (auto url = URL::URLWithString(stream->streamUrl)) {
                testVrnServerWithUrl(url, completion);
                return;
            }
        }
    }
    completion(std::nullopt, initWithMsg("no valid streams"));
}
