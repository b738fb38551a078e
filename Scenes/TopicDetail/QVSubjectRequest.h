#pragma once
// One page of the catalogue's topics ("/tovik/topiclist" on the "back" host; the caller puts "start" and
// "limit" into dynamicParameters) and the display model of one topic. The handler's model is
// std::shared_ptr<std::vector<QVSubjectItemsModelPtr>>, empty when the reply has no "items", none when the
// reply is not a JSON object. The reply's status is not looked at.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVGetBaseRequest.h"

struct QVSubjectItemsModel {
    std::string title;
    std::string playCount;
    std::int64_t dataCount = 0;
    std::string description;
    std::string tid;
    std::string image;
    std::string label;
};
using QVSubjectItemsModelPtr = std::shared_ptr<QVSubjectItemsModel>;
using QVSubjectItemsList = std::vector<QVSubjectItemsModelPtr>;

class QVSubjectRequest : public QVGetBaseRequest {
  public:
    QVSubjectRequest();
    std::any responseToModel(const std::optional<std::string>& text) override;
    static std::shared_ptr<QVSubjectItemsList> modelFromReply(const std::optional<std::string>& text);
};
