#pragma once
// The city of a device position (/tovik/location on the "back" host). Callers put the position in the
// dynamic parameter "location" ("latitude,longitude"); the handler's model is a
// std::shared_ptr<QVGetLocationReponse>, only for a reply whose status reads 200.

#include "App/API/QVGetBaseRequest.h"

class QVGetLocationRequest : public QVGetBaseRequest {
  public:
    QVGetLocationRequest();

    std::any responseToModel(const std::optional<std::string>& text) override;
    // The "location" value for a position, six decimals each.
    static std::string locationParameter(double latitude, double longitude);
};
