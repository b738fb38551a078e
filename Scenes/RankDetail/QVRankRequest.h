#pragma once
// The catalogue's index of rank lists ("/tovik/ranklist" on the "back" host), the entry model the rank
// screens pass around, and the rank-position badges of the rank page. The handler's model is
// std::shared_ptr<std::vector<QVRankRankModelPtr>>: empty when the reply has no "items", none when the
// reply is not a JSON object. The reply's status is not looked at.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVGetBaseRequest.h"
#include "platform/uikit/UIImage.h"

// One rank list of the index: its poster, name and the titles of its top videos in rank order.
struct QVRankRankModel {
    std::string title;
    std::string playCount;
    std::string rid;
    std::string image;
    std::string label;
    std::vector<std::string> items;
};
using QVRankRankModelPtr = std::shared_ptr<QVRankRankModel>;
using QVRankRankList = std::vector<QVRankRankModelPtr>;

class QVRankRequest : public QVGetBaseRequest {
  public:
    QVRankRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
    static std::shared_ptr<QVRankRankList> modelFromReply(const std::optional<std::string>& text);
};

class QVRankUtils {
  public:
    // The badge background of a rank position given as text: the large one for 1, the dark one from 4 on,
    // the small one otherwise (also for text that is not a number).
    static std::string getRankImgPath(const std::string& rank);
    // The 38 x 24 badge: its background with the rank text in white over it. The same rank and size give
    // the same image object, so the page's many rows share a few bitmaps.
    static UIImagePtr rankImageWithRank(const std::string& rank, double fontSize);
    // Where the text is drawn inside the badge: at the origin for exactly "1", else at (2, 3.5).
    static CGRect rankTextRect(const std::string& rank);
};
