/*
 * Runs a GET from parameters to model. startRequest keeps the handler, builds the query and sends
 * it through the shared client; the completion then takes the handler back out and gives it either
 * the error or the result of the virtual responseToModel. Cancelling clears the same handler
 * field.
 */
#include "App/API/QVGetBaseRequest.h"

#include <mutex>

#include "App/API/QVHTTPClient.h"
#include "App/API/QVSettings.h"
#include "platform/foundation/Error.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"

QVGetBaseRequest::QVGetBaseRequest() = default;

QVGetBaseRequest::~QVGetBaseRequest() = default;

QVParams QVGetBaseRequest::specialParameters() const {
    return {};
}

std::any QVGetBaseRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    // The std::any holds a std::string, so a caller of the base has to cast to exactly that type.
    return *text;
}

std::uint64_t QVGetBaseRequest::maxReplyBytes() const {
    return QVHTTPClient::kListReplyBytes;
}

double QVGetBaseRequest::requestTimeout() {
    return QVSettings::seconds(QVSettings::kGetRequestTimeout, kDefaultTimeout);
}

QVHTTPClient& QVGetBaseRequest::sharedClient() {
    static std::once_flag once;
    static std::unique_ptr<QVHTTPClient> client;
    std::call_once(once, [] {
        URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration();
        // Read once, when the client is made. startRequest passes the current setting with each
        // request, so later changes still count there.
        configuration.timeoutIntervalForRequest = QVGetBaseRequest::requestTimeout();
        client = std::make_unique<QVHTTPClient>(URLSession::sessionWithConfiguration(configuration));
    });
    return *client;
}

QVTextParams QVGetBaseRequest::parameters() const {
    auto special = specialParameters();
    auto common = TovikAPI::sharedInstance().refreshedParams();
    return TovikAPI::mergeParams({common, TovikAPI::stringifyParams(&special, false),
                                  TovikAPI::stringifyParams(&dynamicParameters, false)});
}

void QVGetBaseRequest::startRequest(CompletedHandler handler) {
    completedHandler = std::move(handler);
    auto& client = sharedClient();
    auto query = parameters();
    // The completion holds no owning pointer, so a request in flight does not keep this object
    // alive.
    std::weak_ptr<QVGetBaseRequest> weakSelf = weak_from_this();
    request = client.request(
        "GET", urlHeader.value_or(""), query, QVHTTPClient::ParameterEncoding::URL, {}, requestTimeout(),
        [weakSelf](const std::optional<std::string>& text, std::shared_ptr<HTTPURLResponse>,
                   std::shared_ptr<Error> error) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            // The handler is moved out and the field cleared before the call, so a handler that
            // starts this object again does not have its new handler wiped afterwards.
            auto handler = std::move(self->completedHandler);
            self->completedHandler = nullptr;
            if (!handler) {
                return;
            }
            if (error) {
                handler({}, error);
            } else {
                handler(self->responseToModel(text), nullptr);
            }
        },
        maxReplyBytes());
}

void QVGetBaseRequest::cancelRequest() {
    if (request) {
        request->cancel();
    }
    completedHandler = nullptr;
}
