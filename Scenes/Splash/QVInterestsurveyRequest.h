#pragma once
// The interest survey of the first start: the request that asks the recommendation service for interests
// ("/tovik/interestsurvey" on the "rec" host), the models the start screen shows, and the request that
// sends the user's choice back ("/tovik/setinterestsurvey" on the "feedback" host).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/QVGetBaseRequest.h"

struct QVInterestsurveyRequest_Item_Items;

// One interest as the screens use it; a default one is the placeholder of an empty tile.
struct QVInterestsurveyItemModel {
    QVInterestsurveyItemModel() = default;
    explicit QVInterestsurveyItemModel(const QVInterestsurveyRequest_Item_Items& item);

    std::string id;
    std::string title;
    std::string image;
    std::int64_t categoryId = 0;
    std::int64_t contentType = 0;
    std::string src;
};
using QVInterestsurveyItemModelPtr = std::shared_ptr<QVInterestsurveyItemModel>;

// A survey reply whose status was "200".
struct QVInterestsurveyModel {
    std::string status;
    std::string reid;
    std::string bucket;
    std::vector<QVInterestsurveyItemModelPtr> items;
};
using QVInterestsurveyModelPtr = std::shared_ptr<QVInterestsurveyModel>;

// The handler's model is a QVInterestsurveyModelPtr, or empty for a reply that does not map or whose status
// is not "200".
class QVInterestsurveyRequest : public QVGetBaseRequest {
  public:
    QVInterestsurveyRequest();
    QVParams specialParameters() const override;
    std::any responseToModel(const std::optional<std::string>& text) override;

    // The reply text as a model; none unless it maps and its status is "200".
    static QVInterestsurveyModelPtr modelFromReply(const std::optional<std::string>& text);
};

// The choice: the sender fills "id", "cid", "type", "bucket" and "seid"; the reply text is handed on.
class QVSetinterestsurveyRequest : public QVGetBaseRequest {
  public:
    QVSetinterestsurveyRequest();

    // The five parameters of a choice: ids, category ids and content types each joined with ",", in the
    // order given, and the survey's bucket and reid.
    static QVParams choiceParameters(const std::vector<QVInterestsurveyItemModelPtr>& chosen,
                                     const std::string& bucket, const std::string& reid);
};
