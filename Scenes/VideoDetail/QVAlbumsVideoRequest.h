#pragma once
// Albums with some of their videos from the recommendation service ("/tovik/rec" on port 8080 of its own
// host, not a configuration host). The handler's model is a QVAlbumsVideoRequest::Albums, present for every
// reply that is a JSON object whatever its status.

#include <memory>
#include <vector>

#include "App/API/Models/QVAlbumsVideoModel.h"
#include "App/API/QVGetBaseRequest.h"

class QVAlbumsVideoRequest : public QVGetBaseRequest {
  public:
    using Albums = std::vector<std::shared_ptr<QVAlbumsVideoModel>>;

    // The setting naming the recommendation host; "127.0.0.1" when absent.
    static constexpr const char* kHostSetting = "PALVUE_RECOMMEND_HOST";
    static constexpr int kPort = 8080;

    QVAlbumsVideoRequest();

    std::any responseToModel(const std::optional<std::string>& text) override;

    static std::optional<Albums> albumsFromReply(const std::optional<std::string>& text);
};
