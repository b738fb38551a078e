#pragma once
// The GET request of a channel's recommendation list (/tovik/rec on the "rec" host). The feed page fills
// "cid" and "area" before starting it; the request adds the screen width in pixels. Models are
// std::shared_ptr<QVFeedResponse>, given only for a reply whose status reads as 200.

#include "App/API/QVGetBaseRequest.h"

class QVFeedRequest : public QVGetBaseRequest {
  public:
    QVFeedRequest();

    QVParams specialParameters() const override;
    std::any responseToModel(const std::optional<std::string>& text) override;

    // The main screen's size in pixels, "<width>_<height>", as the statistics report it.
    static std::string screenResolution();
};
