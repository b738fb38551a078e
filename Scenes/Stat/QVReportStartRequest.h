#pragma once
// The start-up environment report: one GET per launch to the statistics host with the device, the system
// and whether a user is logged in (type "env"). The user is named by the stored user's uid, never by the
// session token. The reply is not read.

#include "App/API/QVGetBaseRequest.h"

class QVReportStartRequest : public QVGetBaseRequest {
  public:
    QVReportStartRequest();
    QVParams specialParameters() const override;
    std::any responseToModel(const std::optional<std::string>& text) override;
};
