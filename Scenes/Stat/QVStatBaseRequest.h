#pragma once
// The request of one statistics record: a GET to the root of the statistics host whose query is the common
// parameters, then the record's fields with the caller's extra parameters laid over them by key (a caller's
// key replaces the record's field, any other key is added). The reply is never read.

#include <optional>

#include "App/API/QVGetBaseRequest.h"

class Serializable;

class QVStatBaseRequest : public QVGetBaseRequest {
  public:
    // No host and no parameters; nothing sends a request made this way.
    QVStatBaseRequest() = default;
    QVStatBaseRequest(const Serializable& record, const std::optional<QVParams>& otherItems);
};

// One request class per record kind; each carries its record exactly as the base does.
class QVStatPageClickRequest : public QVStatBaseRequest {
  public:
    using QVStatBaseRequest::QVStatBaseRequest;
};
class QVStatPageExposureRequest : public QVStatBaseRequest {
  public:
    using QVStatBaseRequest::QVStatBaseRequest;
};
class QVStatRecommendRequest : public QVStatBaseRequest {
  public:
    using QVStatBaseRequest::QVStatBaseRequest;
};
class QVStatPlayRequest : public QVStatBaseRequest {
  public:
    using QVStatBaseRequest::QVStatBaseRequest;
};
class QVStatQueryRequest : public QVStatBaseRequest {
  public:
    using QVStatBaseRequest::QVStatBaseRequest;
};
class QVStatEnvirRequest : public QVStatBaseRequest {
  public:
    using QVStatBaseRequest::QVStatBaseRequest;
};
class QVStatErrorRequest : public QVStatBaseRequest {
  public:
    using QVStatBaseRequest::QVStatBaseRequest;
};
