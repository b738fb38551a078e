/*
 * Fetches a live channel list synchronously inside main, maps the body by group and reports
 * through one notification. The caller sets cid and date before the command runs, since
 * makeRequest reads them then.
 */
#include "Scenes/Live/QVFetchLiveListCommand.h"

#include "App/API/Models/QVLiveListChannelResponse.h"
#include "App/API/Models/QVLiveListResponse.h"
#include "App/API/QVMapper.h"
#include "App/View/URLRequest+QV.h"
#include "platform/net/URLRequest.h"

QVFetchLiveListCommand::QVFetchLiveListCommand() {
    completionNotificationName = kCompletionNotification;
}

// The constructor gives the fresh command a new request id, which copyOwnFields then overwrites
// with this one's, so a listener still recognises the copy.
std::shared_ptr<BaseCommand> QVFetchLiveListCommand::newInstance() const {
    auto fresh = std::make_shared<QVFetchLiveListCommand>();
    fresh->cid = cid;
    fresh->date = date;
    copyOwnFields(*fresh);
    return fresh;
}

URLRequest QVFetchLiveListCommand::makeRequest() {
    auto request = createRequestObject(playAddress(kPath));
    setQuery(request, "cid", cid);
    setQuery(request, "date", date);
    appendToken(request);
    return request;
}

void QVFetchLiveListCommand::main() {
    std::shared_ptr<Error> transferError;
    auto body = fetch(makeRequest(), transferError);
    bool success = false;
    if (body) {
        if (cid == "4") {
            auto reply = QVMapper<QVLiveListChannelResponse>::fromJSONString(*body);
            success = reply && statusIsSuccess(reply->status);
            // The response type held in results depends on cid, so a reader's any_cast has to
            // follow the same test. A body that cannot be mapped leaves an empty any, not a null
            // pointer inside one.
            results = reply ? std::any(reply) : std::any();
        } else {
            auto reply = QVMapper<QVLiveListResponse>::fromJSONString(*body);
            success = reply && statusIsSuccess(reply->status);
            results = reply ? std::any(reply) : std::any();
        }
    }
    if (success) {
        status = 1;
        sendCompletionNotification();
        return;
    }
    // Assigned before the notification goes out. A reply that fails on mapping or status creates
    // no error of its own here.
    error = transferError;
    sendCompletionFailureNotification();
}
