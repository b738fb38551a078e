#include "Scenes/RankDetail/QVRankDetailsRequest.h"

#include "App/API/Models/QVRankDetailsRequest_Item.h"
#include "App/API/QVMapper.h"

QVRankDetailsRequest::QVRankDetailsRequest() {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    urlHeader = (hosts ? hosts->back : std::string()) + "/tovik/rank";
}

std::shared_ptr<QVRankDetailsModel> QVRankDetailsRequest::modelFromReply(
    const std::optional<std::string>& text) {
    if (!text) {
        return nullptr;
    }
    auto reply = QVMapper<QVRankDetailsRequest_Item>::fromJSONString(*text);
    if (!reply) {
        return nullptr;
    }
    auto model = std::make_shared<QVRankDetailsModel>();
    model->status = reply->status.value_or("");
    model->title = reply->title.value_or("");
    model->image = reply->image.value_or("");
    for (const auto& entry : reply->items.value_or(decltype(reply->items)::value_type{})) {
        if (!entry) {
            continue;
        }
        auto item = std::make_shared<QVRankDetailsItemsModel>();
        item->title = entry->title.value_or("");
        item->playCount = entry->play_count.value_or("");
        item->episoNum = entry->episo_num.value_or("");
        item->gaid = entry->gaid.value_or("");
        item->label = entry->label.value_or("");
        item->image = entry->image.value_or("");
        item->subTitle = entry->sub_title.value_or("");
        item->categoryId = entry->category_id.value_or(0);
        item->source = entry->source.value_or("");
        for (const auto& video : entry->videos.value_or(decltype(entry->videos)::value_type{})) {
            if (video) {
                item->videos.push_back(
                    std::make_shared<QVRankDetailsItemsVideosModel>(QVRankDetailsItemsVideosModel{
                        video->title.value_or(""), video->gvid.value_or(""), video->url.value_or("")}));
            }
        }
        model->items.push_back(std::move(item));
    }
    return model;
}

std::any QVRankDetailsRequest::responseToModel(const std::optional<std::string>& text) {
    auto model = modelFromReply(text);
    return model ? std::any(model) : std::any();
}
