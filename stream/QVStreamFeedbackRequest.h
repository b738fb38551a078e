#pragma once
// Tells the play-address service about a stream: a GET of "/tovik/streamfeedback" on the "play" host with
// only the common parameters; the reply text is handed on as it is.

#include "App/API/QVGetBaseRequest.h"

class QVStreamFeedbackRequest : public QVGetBaseRequest {
  public:
    static constexpr const char* kPath = "/tovik/streamfeedback";

    // Without a "play" host the request has no address and is not sent.
    QVStreamFeedbackRequest();
};
