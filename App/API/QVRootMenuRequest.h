#pragma once
// The channel list of the side menu (/tovik/channellist on the "back" host). A reply is accepted only when
// its "status" text reads 200, even one that lists no entries; the accepted text is kept under
// "kQVRootMenuKey" so the menu reads it at the next start. The handler's model is a
// std::shared_ptr<QVRootMenuResponse>, empty for a refused reply.

#include <memory>

#include "App/API/Models/QVRootMenuResponse.h"
#include "App/API/QVGetBaseRequest.h"

class QVRootMenuRequest : public QVGetBaseRequest {
  public:
    static constexpr const char* kStoreKey = "kQVRootMenuKey";

    QVRootMenuRequest();

    std::any responseToModel(const std::optional<std::string>& text) override;
    // The reply as a model when it may replace the menu: status 200.
    static std::shared_ptr<QVRootMenuResponse> acceptedResponse(const std::string& text);
};
