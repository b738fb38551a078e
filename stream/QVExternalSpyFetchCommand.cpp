#include "stream/QVExternalSpyFetchCommand.h"

#include "App/API/LevelledLogger.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UTF8.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

QVExternalSpyFetchCommand::QVExternalSpyFetchCommand() {
    completionNotificationName = kCompletionNotification;
}

QVExternalSpyFetchCommand::QVExternalSpyFetchCommand(const QVExternalSpyFetchCommand& other)
    : BaseCommand(other), header(other.header), apiUrl(other.apiUrl) {}

std::shared_ptr<BaseCommand> QVExternalSpyFetchCommand::newInstance() const {
    return std::make_shared<QVExternalSpyFetchCommand>();
}

URLRequest QVExternalSpyFetchCommand::createPageRequest(const std::string& address) const {
    URLRequest request;
    if (auto url = URL::URLWithString(address)) {
        request.setURL(*url);
    }
    if (header && header->is_object()) {
        for (const auto& [name, value] : header->items()) {
            if (value.is_string()) {
                request.setValue(value.get<std::string>(), name);
            } else if (value.is_number()) {
                request.setValue(value.dump(), name);
            }
        }
    }
    request.setTimeoutInterval(kTimeout);
    return request;
}

void QVExternalSpyFetchCommand::main() {
    error = nullptr;
    auto request = createPageRequest(apiUrl.value_or(""));
    std::shared_ptr<HTTPURLResponse> response;
    std::shared_ptr<Error> failure;
    auto body = sendSynchronousRequest(request, &response, &failure);
    if (wasCallSuccessful(response, failure)) {
        if (body && isValidUTF8(*body)) {
            results = *body;
        }
        status = 1;
        sendCompletionNotification();
        return;
    }
    error = failure;
    reportFailure();
    QV_LOG_ERROR("Spy Command Failed");
}

void QVExternalSpyFetchCommand::reportFailure() {
    status = -1;
    auto failed = std::static_pointer_cast<QVExternalSpyFetchCommand>(copy());
    failed->header = header;
    failed->apiUrl = apiUrl;
    NotificationCenter::defaultCenter().postNotificationName(completionNotificationName, failed);
}
