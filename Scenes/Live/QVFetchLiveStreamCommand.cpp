/*
 * Requests the streams of one channel, adding the player's platform values and the user's token to
 * the query, and maps the reply in main. Success needs both a mapped reply and a status that reads
 * as 200.
 */
#include "Scenes/Live/QVFetchLiveStreamCommand.h"

#include "App/API/Models/QVLiveStreamResponse.h"
#include "App/API/QVMapper.h"
#include "App/API/TovikAPI.h"
#include "App/View/URLRequest+QV.h"
#include "platform/net/URLRequest.h"

QVFetchLiveStreamCommand::QVFetchLiveStreamCommand() {
    completionNotificationName = kCompletionNotification;
}

// Carries over the request id as well as the query fields; without copyOwnFields the copy would
// keep the new id its constructor drew.
std::shared_ptr<BaseCommand> QVFetchLiveStreamCommand::newInstance() const {
    auto fresh = std::make_shared<QVFetchLiveStreamCommand>();
    fresh->channelId = channelId;
    fresh->isAllStreams = isAllStreams;
    copyOwnFields(*fresh);
    return fresh;
}

URLRequest QVFetchLiveStreamCommand::makeRequest() {
    auto request = createRequestObject(playAddress(kPath));
    // Works on a copy, and falls back to a default-made player while none is set, so the request
    // is built either way.
    TovikPlayer player = TovikAPI::sharedInstance()._player.value_or(TovikPlayer{});
    setQuery(request, "channelId", std::to_string(channelId));
    setQuery(request, "withAllStreams", isAllStreams ? "1" : "0");
    setQuery(request, "platid", player.platid);
    setQuery(request, "splatid", player.live);
    appendToken(request);
    return request;
}

void QVFetchLiveStreamCommand::main() {
    std::shared_ptr<Error> transferError;
    auto body = fetch(makeRequest(), transferError);
    // Declared outside the block so that a missing body and an unmapped one both end as a null
    // reply and take the failure path. Without a body, results keeps its earlier value.
    std::shared_ptr<QVLiveStreamResponse> reply;
    if (body) {
        reply = QVMapper<QVLiveStreamResponse>::fromJSONString(*body);
        results = reply ? std::any(reply) : std::any();
    }
    if (reply && statusIsSuccess(reply->status)) {
        status = 1;
        sendCompletionNotification();
        return;
    }
    sendCompletionFailureNotification();
}
