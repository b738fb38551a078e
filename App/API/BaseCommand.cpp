#include "App/API/BaseCommand.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/XMLDictionary.h"
#include "platform/uikit/UIApplication.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "App/API/LevelledLogger.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"
#include "App/API/TovikAPI.h"
#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/URLComponents.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"

namespace {

std::mutex& queueMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<OperationQueue>& queueSlot() {
    static std::shared_ptr<OperationQueue> queue;
    return queue;
}

std::string trimmed(const std::string& text) {
    auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
    auto end = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

bool validUTF8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        if (c < 0x80) {
            extra = 0;
        } else if ((c >> 5) == 0x6) {
            extra = 1;
        } else if ((c >> 4) == 0xE) {
            extra = 2;
        } else if ((c >> 3) == 0x1E) {
            extra = 3;
        } else {
            return false;
        }
        if (n - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

BaseCommand::BaseCommand()
    : requestTimeoutInterval(QVSettings::seconds(QVSettings::kCommandRequestTimeout, kDefaultTimeout)) {}

BaseCommand::BaseCommand(const BaseCommand& other)
    : Operation(other),
      results(other.results),
      completionNotificationName(other.completionNotificationName),
      status(other.status),
      reason(other.reason),
      token(other.token),
      requestTimeoutInterval(other.requestTimeoutInterval),
      error(other.error) {}

BaseCommand::~BaseCommand() = default;

std::shared_ptr<BaseCommand> BaseCommand::self() {
    return std::static_pointer_cast<BaseCommand>(shared_from_this());
}

void BaseCommand::main() {
    QV_LOG_INFO("Starting operation");
}

std::shared_ptr<BaseCommand> BaseCommand::newInstance() const {
    return std::make_shared<BaseCommand>();
}

std::shared_ptr<BaseCommand> BaseCommand::copy() const {
    auto fresh = newInstance();
    fresh->token = token;
    fresh->reason = reason;
    fresh->results = results;
    fresh->status = status;
    fresh->error = error;
    return fresh;
}

URLRequest BaseCommand::createRequestObject(const std::string& address) {
    URLRequest request;
    request.setTimeoutInterval(requestTimeoutInterval);
    auto components = URLComponents::componentsWithString(address);
    if (!components) {
        if (auto url = URL::URLWithString(address)) {
            request.setURL(*url);
        }
        return request;
    }
    auto items = components->queryItems();
    for (const auto& [key, value] : TovikAPI::commonParams()) {
        auto clean = trimmed(value);
        if (!clean.empty()) {
            items.push_back(URLQueryItem{key, clean});
        }
    }
    components->setQueryItems(items);
    if (auto url = components->url()) {
        request.setURL(*url);
    }
    return request;
}

namespace {
// The status bar's network-activity indicator is a user-interface setting: it is switched on the main loop.
void showNetworkActivity(bool visible) {
    RunLoop::main().post(
        [visible] { UIApplication::sharedApplication().networkActivityIndicatorVisible = visible; });
}
}  // namespace

std::optional<std::string> BaseCommand::sendSynchronousRequest(const URLRequest& request,
                                                               std::shared_ptr<HTTPURLResponse>* response,
                                                               std::shared_ptr<Error>* error) {
    URLRequest bounded = request;
    if (!bounded.totalTimeoutInterval()) {
        bounded.setTotalTimeoutInterval(
            QVSettings::seconds(QVSettings::kRequestTotalTimeout, QVSettings::kDefaultRequestTotalTimeout));
    }
    if (!bounded.maxBodyBytes()) {
        bounded.setMaxBodyBytes(QVHTTPClient::kListReplyBytes);
    }
    showNetworkActivity(true);
    auto reply = URLConnection::sendSynchronousRequest(bounded, response, error);
    showNetworkActivity(false);
    return reply;
}

void BaseCommand::buildDictionaryAndSendCompletionNotif(const std::string& data) {
    if (auto dictionary = XMLDictionary::dictionaryForXMLString(data)) {
        status = 1;
        results = std::move(*dictionary);
    } else {
        status = -1;
    }
    sendCompletionNotification();
}

bool BaseCommand::wasCallSuccessful(const std::shared_ptr<HTTPURLResponse>& response,
                                    const std::shared_ptr<Error>& error) {
    return isNoError(error) && isHttpReponseCodeOK(response);
}

bool BaseCommand::isNoError(const std::shared_ptr<Error>& error) {
    if (!error) {
        return true;
    }
    QV_LOG_ERROR("command error:\n" + error->description());
    status = -1;
    reason = error->description();
    sendNetworkErrorNotification();
    return false;
}

bool BaseCommand::isHttpReponseCodeOK(const std::shared_ptr<HTTPURLResponse>& response) {
    int code = response ? response->statusCode() : 0;
    QV_LOG_INFO("response.statusCode=" + std::to_string(code));
    if (code == 200) {
        return true;
    }
    if (code == 403) {
        sendLoginNeededNotification();
        return false;
    }
    // No status at all means no answer reached us: a network failure, which logging in cannot mend.
    reason = "Http Status: " + std::to_string(code);
    sendNetworkErrorNotification();
    return false;
}

bool BaseCommand::wasResponseOK(const std::optional<std::string>&) {
    return true;
}

bool BaseCommand::isUserLoggedIn() {
    if (!TovikAPI::storedUser()) {
        sendLoginNeededNotification();
        return false;
    }
    return true;
}

std::optional<std::string> BaseCommand::decodeJSON(const std::string& data, const std::string& key) {
    auto cipher = base64Decode(data);
    if (!cipher || cipher->empty()) {
        return std::nullopt;
    }
    auto plain = AESCipher::decrypt(*cipher, key);
    if (!plain || !validUTF8(*plain)) {
        return std::nullopt;
    }
    return plain;
}

void BaseCommand::signRequest(URLRequest& request) const {
    if (token) {
        request.setValue("GoogleLogin auth=" + *token, "Authorization");
    }
}

void BaseCommand::sendCompletionNotification() {
    NotificationCenter::defaultCenter().postNotificationName(completionNotificationName, self());
}

void BaseCommand::sendCompletionFailureNotification() {
    status = -1;
    NotificationCenter::defaultCenter().postNotificationName(completionNotificationName, copy());
}

void BaseCommand::sendNetworkErrorNotification() {
    NotificationCenter::defaultCenter().postNotificationName(kNetworkError, copy());
}

void BaseCommand::sendLoginNeededNotification() {
    NotificationCenter::defaultCenter().postNotificationName(kLoginRequired, copy());
}

void BaseCommand::listenForMyCompletion(const void* listener, Listener handler) {
    if (!handler) {
        QV_LOG_WARNING(
            "Warning:  not registering completion listener because it does not support the specified "
            "selector");
        return;
    }
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(listener, completionNotificationName);
    center.addObserver(listener, completionNotificationName, nullptr, std::move(handler));
}

void BaseCommand::stopListeningForMyCompletion(const void* listener) {
    NotificationCenter::defaultCenter().removeObserver(listener, completionNotificationName);
}

void BaseCommand::enqueueOperation() {
    operationQueue()->addOperation(self());
}

std::shared_ptr<OperationQueue> BaseCommand::operationQueue() {
    std::lock_guard lock(queueMutex());
    if (!queueSlot()) {
        queueSlot() = std::make_shared<OperationQueue>();
    }
    return queueSlot();
}

void BaseCommand::setOperationQueue(std::shared_ptr<OperationQueue> queue) {
    std::lock_guard lock(queueMutex());
    queueSlot() = std::move(queue);
}

void BaseCommand::finishOperationQueue() {
    std::shared_ptr<OperationQueue> queue;
    {
        std::lock_guard lock(queueMutex());
        queue = std::move(queueSlot());
    }
    if (queue) {
        queue->cancelAllOperations();
        queue->waitUntilAllOperationsAreFinished();
    }
}
