#pragma once
// The untyped half of the typed request of the favourites and history: sends the request (common
// parameters written over the caller's for POST, merged under them otherwise) with a 15-second time-out
// and hands the reply text or the error to the typed half. Also the forced logout on the server's codes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/API/QVHTTPClient.h"
#include "App/API/TovikAPI.h"

class Error;
class URLSessionDataTask;

// Notification names of a logout.
inline constexpr const char* QVLogoutNotification = "logout";
struct QVUserPostNotiName {
    static constexpr const char* Logout = "QVUserPostNotiName.Logout";
    static constexpr const char* Login = "QVUserPostNotiName.Login";
};

// True exactly when `code` is 0. Codes 100004 to 100006 mean the server ended the login: the stored user
// is removed and "logout" and QVUserPostNotiName.Logout are posted.
bool handleResponseCode(std::int64_t code);

class QVRequestWithResponseBase : public std::enable_shared_from_this<QVRequestWithResponseBase> {
  public:
    static constexpr double kDefaultTimeout = 15.0;
    using ErrorProcesser = std::function<void(std::shared_ptr<Error>)>;

    virtual ~QVRequestWithResponseBase();

    std::shared_ptr<URLSessionDataTask> requestHolder;
    std::weak_ptr<void> sender;
    ErrorProcesser errorProcesser;

    // `method` "GET" or "POST"; `headers` none in the application's use.
    void startRequest(const std::string& method, const std::optional<QVParams>& parameters,
                      const std::optional<QVHTTPClient::Headers>& headers);

    // The request time-out: the setting QVSettings::kTypedRequestTimeout, 15 by default.
    static double requestTimeout();

  protected:
    // The endpoint path on the configuration's `user` host.
    virtual std::string endpointPath() const = 0;
    virtual bool hasCompletion() const = 0;
    // Maps the reply; false when it does not map into the reply type.
    virtual bool deliverReply(const std::string& text) = 0;

  private:
    void fail(std::shared_ptr<Error> error);
    void handleReply(const std::optional<std::string>& text, std::shared_ptr<Error> error);
};
