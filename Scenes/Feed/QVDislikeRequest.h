#pragma once
// Tells the recommendation service which card the user did not want (/tovik/dislike on the "feedback"
// host), so that similar content is left out. The model is the reply text itself.

#include "App/API/QVGetBaseRequest.h"

class QVDislikeRequest : public QVGetBaseRequest {
  public:
    QVDislikeRequest();

    std::any responseToModel(const std::optional<std::string>& text) override;
};
