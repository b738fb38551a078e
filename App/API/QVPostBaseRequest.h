#pragma once
// The base of the POST requests to the product service. Like the GET base, but the parameters travel in the
// body (form-encoded, or as one JSON object when a subclass says so), a subclass may instead hand a ready
// JSON object as the whole body (postData), no time-out of its own is set, and the handler is called on
// every outcome (also after cancelRequest) and stays set.
//
// Make request objects with std::make_shared: the reply handling holds the object weakly.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/QVHTTPClient.h"
#include "App/API/TovikAPI.h"

class Error;
class URLSessionDataTask;

class QVPostBaseRequest : public std::enable_shared_from_this<QVPostBaseRequest> {
  public:
    using CompletedHandler = std::function<void(const std::any& model, std::shared_ptr<Error> error)>;

    QVPostBaseRequest();
    virtual ~QVPostBaseRequest();

    std::shared_ptr<URLSessionDataTask> request;
    std::optional<std::string> urlHeader;
    CompletedHandler completedHandler;
    QVParams dynamicParameters;
    // When set, the whole body as compact JSON; no other parameter is sent.
    std::optional<nlohmann::json> postData;

    // Common (refreshed), special and dynamic parameters merged, as plain text.
    virtual QVTextParams parameters() const;
    virtual QVHTTPClient::ParameterEncoding parameterEncoding() const;
    virtual QVParams specialParameters() const;
    virtual std::any responseToModel(const std::optional<std::string>& text);

    virtual void startRequest(CompletedHandler handler);
    // Cancels the request in flight; the handler then gets (responseToModel of nothing, cancellation error).
    void cancelRequest();

  private:
    void deliver(const std::optional<std::string>& text, std::shared_ptr<Error> error);
};
