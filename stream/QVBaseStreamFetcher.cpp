#include "stream/QVBaseStreamFetcher.h"

#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "stream/QVFetchStreamCommand.h"
#include "stream/QVResolutionStreamFetcher.h"

QVBaseStreamFetcher::~QVBaseStreamFetcher() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<QVFetchStreamCommand> QVBaseStreamFetcher::createFetchCommand() const {
    auto command = std::make_shared<QVFetchStreamCommand>();
    command->vid = vid;
    command->source = QVFetchStreamSource::Orvu;
    command->feature = featureForStreamType(type_);
    return command;
}

std::vector<UrlFetcherItemPtr> QVBaseStreamFetcher::dealWithResponse(const std::any&) const {
    return {};
}

void QVBaseStreamFetcher::startFetch(Callback completion) {
    block = std::move(completion);
    listening_ = true;
    auto command = createFetchCommand();
    std::weak_ptr<QVBaseStreamFetcher> weakSelf = weak_from_this();
    command->listenForMyCompletion(this, [weakSelf](const Notification& notification) {
        auto heard = notification.objectAs<QVFetchStreamCommand>();
        RunLoop::main().post([weakSelf, heard] {
            auto self = weakSelf.lock();
            if (!self || !self->listening_ || !heard || !heard->vid || !self->vid ||
                *heard->vid != *self->vid || heard->feature != featureForStreamType(self->type_)) {
                return;
            }
            self->listening_ = false;
            NotificationCenter::defaultCenter().removeObserver(self.get());
            if (heard->status == 1) {
                if (auto callback = self->block) {
                    callback(self->dealWithResponse(heard->results), nullptr);
                }
                return;
            }
            if (auto callback = self->block) {
                callback(std::nullopt, heard->error);
            }
            NotificationCenter::defaultCenter().postNotificationName(
                QVResolutionStreamFetcher::kPlayErrorNotification, heard->error);
        });
    });
    command->enqueueOperation();
}

void QVBaseStreamFetcher::cancelFetch() {
    listening_ = false;
    NotificationCenter::defaultCenter().removeObserver(this);
    block = nullptr;
}
