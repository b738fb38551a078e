#pragma once
// One topic from the catalogue ("/tovik/topic" on the "back" host, "tid" in dynamicParameters) and the plain
// model the topic page lays out: every field holds a value, absent reply keys become empty texts or 0.
// The handler's model is std::shared_ptr<QVSubjectDetailsModel>, none when the reply is not a JSON object.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVGetBaseRequest.h"

struct QVSubjectDetailsItemsVideosModel {
    std::string title;
    std::string gvid;
    std::string url;
};

// One album of a topic.
struct QVSubjectDetailsItemsModel {
    std::string title;
    std::string playCount;
    std::string episoNum;
    std::string gaid;
    std::string image;
    std::string label;
    std::string subTitle;
    std::string episoLatest;
    std::int64_t categoryId = 0;
    std::string source;
    std::vector<std::shared_ptr<QVSubjectDetailsItemsVideosModel>> videos;
};

struct QVSubjectDetailsModel {
    std::string status;
    std::int64_t totals = 0;
    std::string title;
    std::string description;
    std::string image;
    std::string source;
    // Not in the reply: carried empty so the page hands them on to the player and the share report.
    std::string bucket;
    std::string seid;
    std::vector<std::shared_ptr<QVSubjectDetailsItemsModel>> items;
};

class QVSubjectDetailsRequest : public QVGetBaseRequest {
  public:
    QVSubjectDetailsRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
    // The model of a reply text; none when the text is missing or not a JSON object.
    static std::shared_ptr<QVSubjectDetailsModel> modelFromReply(const std::optional<std::string>& text);
};
