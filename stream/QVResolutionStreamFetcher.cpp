#include "stream/QVResolutionStreamFetcher.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UTF8.h"
#include "stream/QVFetchStreamCommand.h"

QVResolutionStreamFetcher::QVResolutionStreamFetcher(std::optional<std::string> videoId,
                                                     StreamType streamType)
    : vid(std::move(videoId)), type(streamType) {}

QVResolutionStreamFetcher::~QVResolutionStreamFetcher() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<QVFetchStreamCommand> QVResolutionStreamFetcher::createFetchCommand() {
    auto command = std::make_shared<QVFetchStreamCommand>();
    command->completionNotificationName = QVFetchStreamCommand::kCompletionNotification;
    command->vid = vid;
    command->feature = featureForStreamType(type);
    return command;
}

void QVResolutionStreamFetcher::startFetch(Completion completion) {
    block = std::move(completion);
    auto command = createFetchCommand();
    listenForCompletions(*command);
    command->enqueueOperation();
}

std::vector<QVResolutionItemPtr> QVResolutionStreamFetcher::parseResults(const std::any&) {
    return {};
}

void QVResolutionStreamFetcher::cancelFetch() {
    block = nullptr;
}

void QVResolutionStreamFetcher::sendPlayPageUrlGetNotification(const std::string& url) {
    nlohmann::json info = {{"vid", vid.value_or("")}, {"url", url}};
    NotificationCenter::defaultCenter().postNotificationName(kPlayPageUrlGetNotification, shared_from_this(),
                                                             info);
}

bool QVResolutionStreamFetcher::isEncodeUrl(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    return text.find_first_not_of(alphabet) == std::string::npos;
}

std::optional<std::string> QVResolutionStreamFetcher::decodeBase64Url(const std::string& text) {
    auto bytes = base64Decode(text);
    if (!bytes || !isValidUTF8(*bytes)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<URL> QVResolutionStreamFetcher::urlFromText(const std::string& text) {
    auto url = URL::URLWithString(text);
    // A relative reference (an empty address with a suffix, say) parses too, but nothing can play it.
    if (!url || url->scheme().empty()) {
        return std::nullopt;
    }
    return url;
}

bool QVResolutionStreamFetcher::belongsToMe(const QVFetchStreamCommand& command) const {
    return command.vid && vid && *command.vid == *vid && command.feature == featureForStreamType(type);
}

void QVResolutionStreamFetcher::listenForCompletions(QVFetchStreamCommand& command) {
    listening_ = true;
    std::weak_ptr<QVResolutionStreamFetcher> weakSelf = weak_from_this();
    command.listenForMyCompletion(this, [weakSelf](const Notification& notification) {
        auto heard = notification.objectAs<QVFetchStreamCommand>();
        if (!heard) {
            return;
        }
        RunLoop::main().post([weakSelf, heard] {
            auto self = weakSelf.lock();
            if (self && self->listening_) {
                self->completionHeard(heard);
            }
        });
    });
}

void QVResolutionStreamFetcher::stopListening() {
    listening_ = false;
    NotificationCenter::defaultCenter().removeObserver(this, QVFetchStreamCommand::kCompletionNotification);
}

void QVResolutionStreamFetcher::completionHeard(const std::shared_ptr<QVFetchStreamCommand>& command) {
    if (!belongsToMe(*command)) {
        return;
    }
    stopListening();
    if (command->status == 1) {
        resolutionItems = parseResults(command->results);
        if (auto completion = block) {
            completion(nullptr);
        }
        return;
    }
    if (auto completion = block) {
        completion(command->error);
    }
    NotificationCenter::defaultCenter().postNotificationName(kPlayErrorNotification, command->error);
}
