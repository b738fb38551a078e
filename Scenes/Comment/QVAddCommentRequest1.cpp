/*
 * Builds the form for one comment, posts it and turns the answer into a model and then into a
 * message for the user. startRequest stores the handler, opens a session and sends formParameters.
 * The reply text passes through responseToModel to that handler. QVAddCommentOutcome::read is a
 * separate step for the receiver of the model, and it accepts a missing model.
 */
#include "Scenes/Comment/QVAddCommentRequest1.h"

#include "App/API/LevelledLogger.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"

namespace {

constexpr const char* kAccepted = "0";
constexpr const char* kRefusedContent = "900002";

}  // namespace

std::shared_ptr<QVAddCommentRequest_Item> addCommentReplyFromText(const std::optional<std::string>& text) {
    return text ? QVMapper<QVAddCommentRequest_Item>::fromJSONString(*text) : nullptr;
}

// The checks run from the most certain answer to the least: no model, accepted, the refusal with a
// fixed text, then the service's own reason. Code "900002" shows the fixed text even when msgKey
// is set, and a msgKey of " \n" ends as "发送失败".
QVAddCommentOutcome QVAddCommentOutcome::read(const std::shared_ptr<QVAddCommentRequest_Item>& reply) {
    if (!reply) {
        return {false, "发送失败"};
    }
    if (reply->codeKey == kAccepted) {
        return {true, "发送成功"};
    }
    if (reply->codeKey == kRefusedContent) {
        return {false, "您的内容不合法，请重新输入"};
    }
    // A reason of no visible text would show the user an empty message: the service gave none.
    const std::optional<std::string>& reason = reply->msgKey;
    if (!reason || reason->find_first_not_of(" \t\r\n") == std::string::npos) {
        return {false, "发送失败"};
    }
    return {false, *reason};
}

QVAddCommentRequest1::QVAddCommentRequest1() {
    auto& api = TovikAPI::sharedInstance();
    // The address is put together once, here. Without hosts it is only the path
    // "/tovik/addcomment".
    urlHeader = (api._hosts ? api._hosts->user : std::string()) + "/tovik/addcomment";
}

// Defined here because the header only forward-declares QVHTTPClient, and unique_ptr needs the
// complete type to delete it.
QVAddCommentRequest1::~QVAddCommentRequest1() = default;

QVTextParams QVAddCommentRequest1::formParameters() const {
    const QVParams* own = parameters ? &*parameters : nullptr;
    return TovikAPI::paramsByAppend(own, nullptr, false);
}

std::shared_ptr<QVAddCommentRequest_Item> QVAddCommentRequest1::responseToModel(
    const std::optional<std::string>& text) const {
    return addCommentReplyFromText(text);
}

void QVAddCommentRequest1::startRequest(CompletedHandler handler) {
    completedHandler = std::move(handler);
    URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration();
    configuration.timeoutIntervalForRequest = kTimeout;
    // Held as a member so that the client outlives this call while the reply is pending.
    client_ = std::make_unique<QVHTTPClient>(URLSession::sessionWithConfiguration(configuration));
    std::weak_ptr<QVAddCommentRequest1> weakSelf = weak_from_this();
    request = client_->request("POST", urlHeader.value_or(""), formParameters(),
                               QVHTTPClient::ParameterEncoding::URL, {}, kTimeout,
                               [weakSelf](const std::optional<std::string>& text,
                                          std::shared_ptr<HTTPURLResponse>, std::shared_ptr<Error> error) {
                                   auto self = weakSelf.lock();
                                   if (!self || !self->completedHandler) {
                                       return;
                                   }
                                   // The copy keeps the closure alive if the handler replaces
                                   // completedHandler while it runs.
                                   auto handler = self->completedHandler;
                                   // Text that is not a JSON object gives a null model even when
                                   // no error comes with it, so receivers have to check the model
                                   // too.
                                   handler(self->responseToModel(text), std::move(error));
                               });
    QV_LOG_INFO("add comment: POST " + urlHeader.value_or(""));
}

void QVAddCommentRequest1::cancelRequest() {
    if (request) {
        request->cancel();
    }
}
