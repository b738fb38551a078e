#pragma once
// The share report request (GET /tovik/addshare on the feedback host). Unlike the other GET requests it keeps
// its empty values: the service reads every report key, set or not.

#include "App/API/QVGetBaseRequest.h"

class QVShareReportRequest : public QVGetBaseRequest {
  public:
    QVShareReportRequest();
    // What the request sends: the common parameters, then every report key, empty ones included.
    QVTextParams reportParameters() const;
    // Sends the report; the reply and any error are ignored.
    void startReport();
};
