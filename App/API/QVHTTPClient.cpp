/*
 * Turns parameters into a query or a body and sends them. request and post both end in send, which
 * checks the address, fills in the URLRequest and starts the task. Its completion separates
 * transport errors from replies, and a bad address is reported through the run loop instead of the
 * return value.
 */
#include "App/API/QVHTTPClient.h"

#include "App/API/QVSettings.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"

namespace {

// The characters left unescaped in keys and values. "&", "=" and "+" are not among them, so a
// value cannot end its pair early.
const CharacterSet& queryValueAllowed() {
    static const CharacterSet set = CharacterSet::URLUnreservedCharacterSet().adding("/?");
    return set;
}

}  // namespace

QVHTTPClient::QVHTTPClient(std::shared_ptr<URLSession> session) : session_(std::move(session)) {}

QVHTTPClient& QVHTTPClient::defaultClient() {
    static QVHTTPClient client(URLSession::sharedSession());
    return client;
}

void QVHTTPClient::cancel(std::shared_ptr<URLSessionDataTask>& task,
                          std::function<void(std::shared_ptr<Error>)> cancelled) {
    // The caller's pointer is emptied first, even if the task has completed; in that case nothing
    // is cancelled and cancelled is not called.
    auto taken = std::move(task);
    task = nullptr;
    if (!taken || taken->state() == URLSessionTask::State::Completed) {
        return;
    }
    taken->cancel();
    // Posted rather than called directly, so the callback runs after this function has returned to
    // a caller on the main loop.
    RunLoop::main().post(
        [cancelled = std::move(cancelled)] { cancelled(Error::make(URLErrorDomain, URLErrorCancelled)); });
}

std::string QVHTTPClient::queryString(const QVTextParams& parameters) {
    std::string out;
    for (const auto& [key, value] : parameters) {
        // Empty only before the first pair, since each pair adds at least "=". The pairs q, "a&b"
        // and p, "1/2" in that order give "q=a%26b&p=1/2".
        if (!out.empty()) {
            out += '&';
        }
        out += addingPercentEncoding(key, queryValueAllowed());
        out += '=';
        out += addingPercentEncoding(value, queryValueAllowed());
    }
    return out;
}

std::shared_ptr<URLSessionDataTask> QVHTTPClient::request(const std::string& method,
                                                          const std::string& address,
                                                          const QVTextParams& parameters,
                                                          ParameterEncoding encoding, const Headers& headers,
                                                          double timeout, Completion completion,
                                                          std::uint64_t maxReplyBytes) {
    // The comparison is case-sensitive: "post" would be treated as a method without a body. For
    // such methods the encoding argument has no effect.
    bool inBody = method == "POST" || method == "PUT" || method == "PATCH";
    if (!inBody) {
        // Stays empty without parameters, so that send adds no bare "?" to the address.
        std::optional<std::string> query;
        if (!parameters.empty()) {
            query = queryString(parameters);
        }
        return send(address, method, query, std::nullopt, std::nullopt, headers, timeout,
                    std::move(completion), maxReplyBytes);
    }
    if (encoding == ParameterEncoding::JSON) {
        nlohmann::json body = nlohmann::json::object();
        for (const auto& [key, value] : parameters) {
            // Values stay text, so "5" is sent as a JSON string and not as a number. If a key came
            // twice, the later value would replace the earlier.
            body[key] = value;
        }
        // Broken UTF-8 in a value is sent replaced (U+FFFD) rather than failing the whole request.
        auto text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return send(address, method, std::nullopt, text, "application/json", headers, timeout,
                    std::move(completion), maxReplyBytes);
    }
    return send(address, method, std::nullopt, queryString(parameters),
                "application/x-www-form-urlencoded; charset=utf-8", headers, timeout, std::move(completion),
                maxReplyBytes);
}

std::shared_ptr<URLSessionDataTask> QVHTTPClient::post(const std::string& address, const std::string& body,
                                                       const std::optional<std::string>& contentType,
                                                       const Headers& headers, double timeout,
                                                       Completion completion, std::uint64_t maxReplyBytes) {
    return send(address, "POST", std::nullopt, body, contentType, headers, timeout, std::move(completion),
                maxReplyBytes);
}

std::shared_ptr<URLSessionDataTask> QVHTTPClient::send(const std::string& address, const std::string& method,
                                                       const std::optional<std::string>& query,
                                                       const std::optional<std::string>& body,
                                                       const std::optional<std::string>& contentType,
                                                       const Headers& headers, double timeout,
                                                       Completion completion, std::uint64_t maxReplyBytes) {
    std::string text = address;
    if (query) {
        // An address that already has a query is extended: "/list?a=1" with "b=2" becomes
        // "/list?a=1&b=2".
        text += (text.find('?') == std::string::npos ? "?" : "&") + *query;
    }
    auto url = URL::URLWithString(text);
    // The scheme check catches a bare path such as "/tovik/location", which is what a request has
    // for an address when no hosts are set.
    if (!url || url->scheme().empty()) {
        auto error = Error::make(URLErrorDomain, URLErrorBadURL, {{URLErrorFailingURLStringKey, address}});
        RunLoop::main().post([completion = std::move(completion), error] {
            if (completion) {
                completion(std::nullopt, nullptr, error);
            }
        });
        // No task exists here, so callers have to allow for null; the completion still follows
        // from the main loop.
        return nullptr;
    }
    URLRequest request(*url);
    request.setHTTPMethod(method);
    if (timeout > 0) {
        request.setTimeoutInterval(timeout);
    }
    // Set on every request whatever the timeout argument, which covers only the interval set
    // above.
    request.setTotalTimeoutInterval(
        QVSettings::seconds(QVSettings::kRequestTotalTimeout, QVSettings::kDefaultRequestTotalTimeout));
    request.setMaxBodyBytes(maxReplyBytes);
    for (const auto& [field, value] : headers) {
        request.setValue(value, field);
    }
    // Written after the caller's headers, so the type that belongs to the body is the last one
    // set.
    if (contentType) {
        request.setValue(*contentType, "Content-Type");
    }
    if (body) {
        request.setHTTPBody(*body);
    }
    auto task = session_->dataTaskWithRequest(
        request, [completion = std::move(completion)](const std::string& data,
                                                      std::shared_ptr<HTTPURLResponse> response,
                                                      std::shared_ptr<Error> error) {
            if (!completion) {
                return;
            }
            if (error) {
                completion(std::nullopt, std::move(response), std::move(error));
            } else {
                // An empty reply arrives as an empty string, while no text at all means an error.
                completion(data, std::move(response), nullptr);
            }
        });
    // A data task is created suspended; without this call nothing would be sent.
    task->resume();
    return task;
}
