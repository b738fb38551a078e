#pragma once
// The request objects of the user service's play-history endpoints: one page of the list, one record, and
// a batch of records sent as a JSON body with the token in the address.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVCommitHistoryResponse.h"
#include "App/API/QVGetBaseRequest.h"

class Error;
class URLSessionDataTask;

// GET "/tovik/playlist"; the sender puts the paging parameters into dynamicParameters. The handler's model
// is a std::shared_ptr<QVSyncHistoryResponse>, or empty when the reply is not a JSON object.
class QVSyncHistoryRequest : public QVGetBaseRequest {
  public:
    QVSyncHistoryRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};

// GET "/tovik/syncplayrecord" with the record in dynamicParameters. The handler's model is a
// std::shared_ptr<QVSingleHistoryResponse>, or empty when the reply is not a JSON object.
class QVSingleHistoryRequest : public QVGetBaseRequest {
  public:
    QVSingleHistoryRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
};

// POST of `data` to "/tovik/batchplayrecord" as JSON, within 5 seconds; the address carries "pl2", the
// application's version and, when asked for, the user's token, but none of the common parameters.
//
// Make it with std::make_shared: the reply handling holds the object weakly, so one released by its owner
// completes silently.
class QVCommitHistoryRequest : public std::enable_shared_from_this<QVCommitHistoryRequest> {
  public:
    static constexpr double kTimeout = 5.0;

    // (reply model or none, error or none): none on a failure, a cancellation or a reply that is not a
    // JSON object.
    using CompletedHandler =
        std::function<void(std::shared_ptr<QVCommitHistoryResponse> model, std::shared_ptr<Error> error)>;

    QVCommitHistoryRequest();

    std::shared_ptr<URLSessionDataTask> request;
    std::string urlHeader;
    CompletedHandler completedHandler;
    std::optional<std::string> data;

    // With `withToken` and nobody logged in the address has no token pair, as without `withToken`.
    void startRequest(bool withToken, CompletedHandler handler);
    // Stops the request in flight; the handler then hears (none, cancellation error) once.
    void cancelRequest();
    std::shared_ptr<QVCommitHistoryResponse> responseToModel(const std::optional<std::string>& text) const;

  private:
    void deliver(const std::optional<std::string>& text, std::shared_ptr<Error> error);
};
