#include "App/API/QVRequestWithResponseBase.h"

#include "App/API/LevelledLogger.h"
#include "App/API/QVSettings.h"
#include "App/API/QVUserSession.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSessionDataTask.h"

bool handleResponseCode(std::int64_t code) {
    // A reply to a request sent before the user logged out still carries the old token's refusal; with no
    // session left there is nobody to log out, and a second logout would tell the user the account went
    // offline after they left it themselves.
    if ((code == 100004 || code == 100005 || code == 100006) && QVUserSession::storedText()) {
        QVUserSession::clear();
        auto& center = NotificationCenter::defaultCenter();
        center.postNotificationName(QVLogoutNotification, nullptr,
                                    nlohmann::json{{"message", "服务异常，你的账号下线，请重新登"}});
        center.postNotificationName(QVUserPostNotiName::Logout);
    }
    return code == 0;
}

QVRequestWithResponseBase::~QVRequestWithResponseBase() = default;

double QVRequestWithResponseBase::requestTimeout() {
    return QVSettings::seconds(QVSettings::kTypedRequestTimeout, kDefaultTimeout);
}

void QVRequestWithResponseBase::startRequest(const std::string& method,
                                             const std::optional<QVParams>& parameters,
                                             const std::optional<QVHTTPClient::Headers>& headers) {
    auto& api = TovikAPI::sharedInstance();
    // POST: the caller's map keeps its values as they are (the batch uploads send a "data" array), and
    // every common parameter, empty ones included, is written over it; the whole map is the JSON body.
    std::optional<std::string> jsonBody;
    QVTextParams query;
    if (method == "POST") {
        nlohmann::json body = nlohmann::json::object();
        if (parameters) {
            for (const auto& [key, value] : *parameters) {
                body[key] = value;
            }
        }
        for (const auto& [key, value] : api.refreshedParams()) {
            body[key] = value;
        }
        jsonBody = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        auto common = api.refreshedParams();
        query = TovikAPI::mergeParams(
            {common, TovikAPI::stringifyParams(parameters ? &*parameters : nullptr, false), QVTextParams{}});
    }
    // The cancelled request's failure handling still runs, with the cancellation error.
    QVHTTPClient::cancel(requestHolder, [weakSelf = weak_from_this()](std::shared_ptr<Error> error) {
        if (auto self = weakSelf.lock()) {
            self->handleReply(std::nullopt, std::move(error));
        }
    });
    std::string address = api._hosts ? api._hosts->user + endpointPath() : endpointPath();
    std::weak_ptr<QVRequestWithResponseBase> weakSelf = weak_from_this();
    auto onReply = [weakSelf](const std::optional<std::string>& text, std::shared_ptr<HTTPURLResponse>,
                              std::shared_ptr<Error> error) {
        if (auto self = weakSelf.lock()) {
            self->handleReply(text, std::move(error));
        }
    };
    auto sentHeaders = headers.value_or(QVHTTPClient::Headers{});
    auto& client = QVHTTPClient::defaultClient();
    requestHolder = jsonBody ? client.post(address, *jsonBody, "application/json", sentHeaders,
                                           requestTimeout(), std::move(onReply))
                             : client.request(method, address, query, QVHTTPClient::ParameterEncoding::URL,
                                              sentHeaders, requestTimeout(), std::move(onReply));
}

void QVRequestWithResponseBase::fail(std::shared_ptr<Error> error) {
    if (errorProcesser) {
        auto processer = errorProcesser;
        processer(std::move(error));
    } else {
        QV_LOG_ERROR("No process error: " + error->description());
    }
}

void QVRequestWithResponseBase::handleReply(const std::optional<std::string>& text,
                                            std::shared_ptr<Error> error) {
    if (!hasCompletion()) {
        return;
    }
    if (error || !text) {
        fail(error ? std::move(error) : Error::make(URLErrorDomain, URLErrorBadServerResponse));
        return;
    }
    if (!deliverReply(*text)) {
        // A reply that does not map would otherwise leave the caller waiting for ever.
        QV_LOG_ERROR("Request success, but response is nil");
        fail(Error::make("com.tovik.error", 0, {{"info", "Request success, but response is nil"}}));
    }
}
