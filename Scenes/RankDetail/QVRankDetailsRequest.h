#pragma once
// One rank list of the catalogue ("/tovik/rank" on the "back" host; the caller puts "rid", "area" and
// "platform" into dynamicParameters) and the models the rank page and its cells show. The handler's model
// is std::shared_ptr<QVRankDetailsModel>, none when the reply is not a JSON object. "status" is only
// copied; the page judges it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVGetBaseRequest.h"

struct QVRankDetailsItemsVideosModel {
    std::string title;
    std::string gvid;
    std::string url;
};

// One entry of a rank list: an album with the videos a tap plays, the first one first.
struct QVRankDetailsItemsModel {
    std::string title;
    std::string playCount;
    std::string episoNum;
    std::string gaid;
    std::string label;
    std::string image;
    std::string subTitle;
    std::string episoLatest;
    std::int64_t categoryId = 0;
    std::int64_t idx = -1;
    std::string source;
    std::vector<std::shared_ptr<QVRankDetailsItemsVideosModel>> videos;
};
using QVRankDetailsItemsModelPtr = std::shared_ptr<QVRankDetailsItemsModel>;

struct QVRankDetailsModel {
    std::string status;
    std::string title;
    std::string image;
    std::vector<QVRankDetailsItemsModelPtr> items;
};

class QVRankDetailsRequest : public QVGetBaseRequest {
  public:
    QVRankDetailsRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
    static std::shared_ptr<QVRankDetailsModel> modelFromReply(const std::optional<std::string>& text);
};
