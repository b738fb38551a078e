#pragma once
// The base of every GET request to the product service. A subclass fixes the endpoint (urlHeader, set in
// its constructor), its fixed parameters and how the reply text becomes a model; the base adds the common
// parameters, sends through one shared client with a 5-second time-out and calls the handler once on the
// main thread with (model, nothing), (nothing, nothing) or (nothing, error).
//
// Make request objects with std::make_shared: the reply handling holds the object weakly, so one released
// by its owner completes silently.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/API/TovikAPI.h"

class Error;
class QVHTTPClient;
class URLSessionDataTask;

class QVGetBaseRequest : public std::enable_shared_from_this<QVGetBaseRequest> {
  public:
    static constexpr double kDefaultTimeout = 5.0;

    // (model or empty, error or none). The model's type is the subclass's (the reply text in the base).
    using CompletedHandler = std::function<void(const std::any& model, std::shared_ptr<Error> error)>;

    QVGetBaseRequest();
    virtual ~QVGetBaseRequest();

    std::shared_ptr<URLSessionDataTask> request;
    std::optional<std::string> urlHeader;
    CompletedHandler completedHandler;
    QVParams dynamicParameters;

    // The subclass's fixed parameters; none in the base.
    virtual QVParams specialParameters() const;
    // The longest reply taken; a longer one ends as too long (URLErrorDataLengthExceedsMaximum). A page of
    // a list by default.
    virtual std::uint64_t maxReplyBytes() const;
    // The reply text as the model the handler receives; the base hands on the text itself.
    virtual std::any responseToModel(const std::optional<std::string>& text);

    // What a start would send: common (refreshed), then special, then dynamic parameters, empty values left
    // out, not percent-encoded.
    QVTextParams parameters() const;

    void startRequest(CompletedHandler handler);
    // The handler is not called for the request in flight.
    void cancelRequest();

    // The request time-out in seconds: the setting QVSettings::kGetRequestTimeout, 5 by default.
    static double requestTimeout();
    // The one client of all GET requests, made on the first use.
    static QVHTTPClient& sharedClient();
};
