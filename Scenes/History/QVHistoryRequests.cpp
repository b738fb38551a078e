/*
 * Builds the addresses of the history endpoints and turns their replies into models. The two GET
 * requests only set their address and reply type and leave the sending to their base class. The
 * batch request sends itself: startRequest stores the handler and posts, and both the reply and a
 * cancellation reach that handler through deliver.
 */
#include "Scenes/History/QVHistoryRequests.h"

#include "App/API/LevelledLogger.h"
#include "App/API/Models/QVSingleHistoryResponse.h"
#include "App/API/Models/QVSyncHistoryResponse.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSessionDataTask.h"

namespace {

std::string historyRequestEndpoint(const char* path) {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    // Without hosts the endpoint is the bare path. The constructors call this, so the host is the
    // one known when the request is made.
    return (hosts ? hosts->user : std::string()) + path;
}

template <class Reply>
std::any historyRequestReply(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    // The result holds a std::shared_ptr<Reply>, so a caller must any_cast to exactly that type. A
    // failed mapping returns an empty std::any rather than one holding a null pointer, which makes
    // has_value() a sufficient test.
    if (auto reply = QVMapper<Reply>::fromJSONString(*text)) {
        return reply;
    }
    return {};
}

std::string historyCommitVersion() {
    auto bundle = Bundle::mainBundle();
    if (!bundle) {
        return {};
    }
    const auto& info = bundle->infoDictionary();
    auto version = info.find("CFBundleShortVersionString");
    return version != info.end() && version->is_string() ? version->get<std::string>() : std::string();
}

}  // namespace

QVSyncHistoryRequest::QVSyncHistoryRequest() {
    urlHeader = historyRequestEndpoint("/tovik/playlist");
}

std::any QVSyncHistoryRequest::responseToModel(const std::optional<std::string>& text) {
    return historyRequestReply<QVSyncHistoryResponse>(text);
}

QVSingleHistoryRequest::QVSingleHistoryRequest() {
    urlHeader = historyRequestEndpoint("/tovik/syncplayrecord");
}

std::any QVSingleHistoryRequest::responseToModel(const std::optional<std::string>& text) {
    return historyRequestReply<QVSingleHistoryResponse>(text);
}

QVCommitHistoryRequest::QVCommitHistoryRequest()
    : urlHeader(historyRequestEndpoint("/tovik/batchplayrecord")) {}

std::shared_ptr<QVCommitHistoryResponse> QVCommitHistoryRequest::responseToModel(
    const std::optional<std::string>& text) const {
    return text ? QVMapper<QVCommitHistoryResponse>::fromJSONString(*text) : nullptr;
}

void QVCommitHistoryRequest::startRequest(bool withToken, CompletedHandler handler) {
    // Stored before the post, since deliver reads the handler from this field. Starting again on
    // the same object replaces it.
    completedHandler = std::move(handler);
    std::string address = urlHeader + "?";
    if (withToken) {
        if (auto token = TovikAPI::storedUserToken(); !token.empty()) {
            // Escaped like every query value, so a token cannot add parameters of its own.
            address += QVHTTPClient::queryString({{"token", token}}) + "&";
        }
    }
    // The address already ends in "?" or "&" here, so this part follows directly with or without a
    // token.
    address += "pl2=01&" + QVHTTPClient::queryString({{"appv", historyCommitVersion()}});
    // The callback must not own the request, which itself keeps the task in its request field. For
    // an object not held by a shared_ptr this pointer is empty, and the handler would never be
    // called.
    std::weak_ptr<QVCommitHistoryRequest> weakSelf = weak_from_this();
    request = QVHTTPClient::defaultClient().post(
        address, data.value_or(""), "application/json", {}, kTimeout,
        [weakSelf](const std::optional<std::string>& text, std::shared_ptr<HTTPURLResponse>,
                   std::shared_ptr<Error> error) {
            if (auto self = weakSelf.lock()) {
                self->deliver(error ? std::nullopt : text, std::move(error));
            }
        });
    QV_LOG_ERROR("POST " + address);
}

void QVCommitHistoryRequest::cancelRequest() {
    std::weak_ptr<QVCommitHistoryRequest> weakSelf = weak_from_this();
    QVHTTPClient::cancel(request, [weakSelf](std::shared_ptr<Error> error) {
        if (auto self = weakSelf.lock()) {
            self->deliver(std::nullopt, std::move(error));
        }
    });
}

void QVCommitHistoryRequest::deliver(const std::optional<std::string>& text, std::shared_ptr<Error> error) {
    if (completedHandler) {
        // The copy keeps the running function alive if the handler starts this request again and
        // so overwrites completedHandler.
        auto handler = completedHandler;
        handler(responseToModel(text), std::move(error));
    }
}
