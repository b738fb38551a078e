#pragma once
// The command style of request: an operation on the application's operation queue that performs one
// synchronous HTTP exchange on the queue's thread and reports by notifications posted on that thread (the
// command, or a copy of it, as object). Subclasses override main() and newInstance().

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Operation.h"

class Error;
class HTTPURLResponse;
class Notification;
class OperationQueue;
class URLRequest;

class BaseCommand : public Operation {
  public:
    static constexpr const char* kOperationCompletion = "operationCompletion";
    static constexpr const char* kLoginRequired = "loginRequired";
    static constexpr const char* kNetworkError = "networkError";
    static constexpr double kDefaultTimeout = 30.0;

    using Listener = std::function<void(const Notification&)>;

    BaseCommand();
    BaseCommand(const BaseCommand& other);
    ~BaseCommand() override;

    std::any results;
    std::string completionNotificationName = kOperationCompletion;
    std::int64_t status = 0;
    std::optional<std::string> reason;
    std::optional<std::string> token;
    double requestTimeoutInterval;
    std::shared_ptr<Error> error;

    static std::string getLoginNotificationName() { return kLoginRequired; }
    static std::string getNetworkErrorNotificationname() { return kNetworkError; }

    void main() override;

    // A new command of the same class made by its normal constructor. Subclasses return their own class.
    virtual std::shared_ptr<BaseCommand> newInstance() const;
    // newInstance() with token, reason, results, status and error copied over.
    std::shared_ptr<BaseCommand> copy() const;

    // A request for `address` with the common parameters appended to its own query, and the time-out.
    URLRequest createRequestObject(const std::string& address);
    // Sends with the overall time-out and the reply bound of the product service unless the request sets
    // its own; a longer reply fails as too long.
    std::optional<std::string> sendSynchronousRequest(const URLRequest& request,
                                                      std::shared_ptr<HTTPURLResponse>* response,
                                                      std::shared_ptr<Error>* error);
    bool wasCallSuccessful(const std::shared_ptr<HTTPURLResponse>& response,
                           const std::shared_ptr<Error>& error);
    bool isNoError(const std::shared_ptr<Error>& error);
    // 200: true. 403: login is needed. Anything else, including 0 (no response at all), is a network error.
    bool isHttpReponseCodeOK(const std::shared_ptr<HTTPURLResponse>& response);
    virtual bool wasResponseOK(const std::optional<std::string>& reply);
    // True when a user record is stored; otherwise posts the login-needed notification.
    bool isUserLoggedIn();
    // Base64 text deciphered with AES-128-ECB-PKCS7 under `key`, as UTF-8 text; none when it does not decode.
    static std::optional<std::string> decodeJSON(const std::string& data, const std::string& key);
    // Adds "Authorization: GoogleLogin auth=<token>" when a token is set.
    void signRequest(URLRequest& request) const;

    // Reads an XML reply into a dictionary: success sets status 1 and results to it, a read error status -1;
    // the completion notification follows either way.
    void buildDictionaryAndSendCompletionNotif(const std::string& data);
    void sendCompletionNotification();
    void sendCompletionFailureNotification();
    void sendNetworkErrorNotification();
    void sendLoginNeededNotification();

    // Registers `listener` for this command's completion name, at most once per name; an empty handler is
    // not registered and a warning is logged.
    void listenForMyCompletion(const void* listener, Listener handler);
    void stopListeningForMyCompletion(const void* listener);

    // Adds the command to the application's command queue.
    void enqueueOperation();
    // The application's command queue; the application delegate hands its own over at launch.
    static std::shared_ptr<OperationQueue> operationQueue();
    static void setOperationQueue(std::shared_ptr<OperationQueue> queue);
    // For the end of the process, while the key tables and the logger the commands use still exist: lets
    // no waiting command start, waits for the running ones to end and lets the queue go.
    static void finishOperationQueue();

  protected:
    std::shared_ptr<BaseCommand> self();
};
