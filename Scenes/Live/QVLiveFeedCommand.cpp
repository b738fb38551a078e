/*
 * Fetches the live hall and announces the outcome: main() sends the tokened request, maps the body
 * and posts completion or failure.
 */
#include "Scenes/Live/QVLiveFeedCommand.h"

#include "App/API/Models/QVLiveFeedResponse.h"
#include "App/API/QVMapper.h"
#include "platform/net/URLRequest.h"

QVLiveFeedCommand::QVLiveFeedCommand() {
    completionNotificationName = kCompletionNotification;
}

std::shared_ptr<BaseCommand> QVLiveFeedCommand::newInstance() const {
    auto fresh = std::make_shared<QVLiveFeedCommand>();
    copyOwnFields(*fresh);
    return fresh;
}

URLRequest QVLiveFeedCommand::makeRequest() {
    auto request = createRequestObject(playAddress(kPath));
    appendToken(request);
    return request;
}

void QVLiveFeedCommand::main() {
    error = nullptr;
    std::shared_ptr<Error> transferError;
    auto body = fetch(makeRequest(), transferError);
    std::shared_ptr<QVLiveFeedResponse> reply;
    if (body) {
        reply = QVMapper<QVLiveFeedResponse>::fromJSONString(*body);
        // A body that does not map empties results, while a mapped reply with a refused status is
        // still kept there.
        results = reply ? std::any(reply) : std::any();
    }
    if (reply && statusIsSuccess(reply->status)) {
        status = 1;
        sendCompletionNotification();
        return;
    }
    // Can be null when the transfer went through but the reply was refused, so listeners must
    // allow for that.
    error = transferError;
    sendCompletionFailureNotification();
}
