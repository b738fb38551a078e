/*
 * Builds the two survey requests and turns the reply into models. The fetch takes its address from
 * the configured hosts, maps the reply text and wraps the model in std::any for the handler. The
 * bucket and reid kept from that reply go back with the user's choice, which ties the choice to
 * the survey it answers.
 */
#include "Scenes/Splash/QVInterestsurveyRequest.h"

#include "App/API/Models/QVInterestsurveyRequest_Item.h"
#include "App/API/QVMapper.h"

// Absent fields become "" or 0, so a mapped item with no fields equals the default placeholder.
QVInterestsurveyItemModel::QVInterestsurveyItemModel(const QVInterestsurveyRequest_Item_Items& item)
    : id(item.id.value_or("")),
      title(item.title.value_or("")),
      image(item.image.value_or("")),
      categoryId(item.category_id.value_or(0)),
      contentType(item.content_type.value_or(0)),
      src(item.src.value_or("")) {}

QVInterestsurveyRequest::QVInterestsurveyRequest() {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    urlHeader = (hosts ? hosts->recommand : std::string()) + "/tovik/interestsurvey";
}

QVParams QVInterestsurveyRequest::specialParameters() const {
    return {{"area", "rec_0701"}, {"num", "20"}};
}

QVInterestsurveyModelPtr QVInterestsurveyRequest::modelFromReply(const std::optional<std::string>& text) {
    if (!text) {
        return nullptr;
    }
    auto reply = QVMapper<QVInterestsurveyRequest_Item>::fromJSONString(*text);
    // An absent status also compares unequal to "200", so the dereference of status below has a
    // value.
    if (!reply || reply->status != "200") {
        return nullptr;
    }
    auto model = std::make_shared<QVInterestsurveyModel>();
    model->status = *reply->status;
    model->reid = reply->reid.value_or("");
    model->bucket = reply->bucket.value_or("");
    if (reply->items) {
        for (const auto& item : *reply->items) {
            // A null entry becomes a placeholder instead of being skipped, which keeps the later
            // items at their positions.
            model->items.push_back(item ? std::make_shared<QVInterestsurveyItemModel>(*item)
                                        : std::make_shared<QVInterestsurveyItemModel>());
        }
    }
    return model;
}

std::any QVInterestsurveyRequest::responseToModel(const std::optional<std::string>& text) {
    auto model = modelFromReply(text);
    // A failed reply gives an any without a value, not one that holds a null pointer.
    return model ? std::any(model) : std::any();
}

QVSetinterestsurveyRequest::QVSetinterestsurveyRequest() {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    urlHeader = (hosts ? hosts->feedback : std::string()) + "/tovik/setinterestsurvey";
}

// Two items with ids "a" and "b", categories 3 and 5 and types 1 and 1 give "a,b", "3,5" and
// "1,1". An empty choice gives three empty strings.
QVParams QVSetinterestsurveyRequest::choiceParameters(const std::vector<QVInterestsurveyItemModelPtr>& chosen,
                                                      const std::string& bucket, const std::string& reid) {
    std::string ids;
    std::string categories;
    std::string types;
    for (size_t i = 0; i < chosen.size(); ++i) {
        // A null pointer counts as a default item, so it still takes a place in all three lists
        // and they stay aligned.
        const auto& item = chosen[i] ? *chosen[i] : QVInterestsurveyItemModel();
        const char* comma = i == 0 ? "" : ",";
        ids += comma + item.id;
        categories += comma + std::to_string(item.categoryId);
        types += comma + std::to_string(item.contentType);
    }
    return {{"id", ids}, {"cid", categories}, {"type", types}, {"bucket", bucket}, {"seid", reid}};
}
