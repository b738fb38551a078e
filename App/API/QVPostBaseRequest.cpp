/*
 * Sends a POST and routes both its reply and its cancellation through deliver, which converts the
 * text with responseToModel and calls the stored handler. Subclasses change the parameters, the
 * encoding or the conversion by overriding the virtual methods.
 */
#include "App/API/QVPostBaseRequest.h"

#include "App/API/LevelledLogger.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSessionDataTask.h"

QVPostBaseRequest::QVPostBaseRequest() = default;

QVPostBaseRequest::~QVPostBaseRequest() = default;

QVTextParams QVPostBaseRequest::parameters() const {
    auto special = specialParameters();
    return TovikAPI::paramsByAppend(&special, &dynamicParameters, false);
}

QVHTTPClient::ParameterEncoding QVPostBaseRequest::parameterEncoding() const {
    return QVHTTPClient::ParameterEncoding::URL;
}

QVParams QVPostBaseRequest::specialParameters() const {
    return {};
}

std::any QVPostBaseRequest::responseToModel(const std::optional<std::string>& text) {
    // No text gives an empty std::any, so a handler must check the content before casting.
    if (!text) {
        return {};
    }
    return *text;
}

void QVPostBaseRequest::deliver(const std::optional<std::string>& text, std::shared_ptr<Error> error) {
    if (!completedHandler) {
        return;
    }
    // The copy keeps the running callable alive if the handler starts this request again and so
    // replaces completedHandler.
    auto handler = completedHandler;
    handler(responseToModel(text), std::move(error));
}

void QVPostBaseRequest::startRequest(CompletedHandler handler) {
    completedHandler = std::move(handler);
    // A weak reference lets the object be destroyed while a reply is pending; the reply is then
    // dropped without calling the handler.
    std::weak_ptr<QVPostBaseRequest> weakSelf = weak_from_this();
    auto onReply = [weakSelf](const std::optional<std::string>& text, std::shared_ptr<HTTPURLResponse>,
                              std::shared_ptr<Error> error) {
        if (auto self = weakSelf.lock()) {
            self->deliver(text, std::move(error));
        }
    };
    auto& client = QVHTTPClient::defaultClient();
    if (postData) {
        std::optional<std::string> body;
        try {
            // dump throws on text that is not valid UTF-8. The error is logged, body stays empty,
            // and the POST still goes out with an empty body and no content type.
            body = postData->dump();
        } catch (const nlohmann::json::exception& e) {
            QV_LOG_ERROR(std::string("JSON serialisation failed: ") + e.what());
        }
        request = body ? client.post(urlHeader.value_or(""), *body, "application/json", {}, 0, onReply)
                       : client.post(urlHeader.value_or(""), "", std::nullopt, {}, 0, onReply);
        return;
    }
    request =
        client.request("POST", urlHeader.value_or(""), parameters(), parameterEncoding(), {}, 0, onReply);
}

void QVPostBaseRequest::cancelRequest() {
    std::weak_ptr<QVPostBaseRequest> weakSelf = weak_from_this();
    // Passing no text makes the handler receive the model for a missing reply together with the
    // cancellation error.
    QVHTTPClient::cancel(request, [weakSelf](std::shared_ptr<Error> error) {
        if (auto self = weakSelf.lock()) {
            self->deliver(std::nullopt, std::move(error));
        }
    });
}
