#include "Scenes/VideoDetail/QVDetailsItemsModel.h"

#include "App/API/Models/QVDetailsRequest_Item_Item.h"

std::shared_ptr<QVDetailsItemsModel> QVDetailsItemsModel::fromReply(const QVDetailsRequest_Item_Item& item) {
    auto album = std::make_shared<QVDetailsItemsModel>();
    album->pageIndex = item.page_index.value_or("");
    album->publishDate = item.publish_date.value_or("");
    album->playCount = item.play_count.value_or("");
    album->episoNum = item.episo_num.value_or("");
    if (item.videos) {
        for (const auto& reply : *item.videos) {
            auto episode = std::make_shared<QVDetailsItemsVideosModel>();
            if (reply) {
                episode->order = reply->order.value_or("");
                episode->title = reply->title.value_or("");
                episode->gvid = reply->gvid.value_or("");
                episode->image = reply->image.value_or("");
            }
            album->videos.push_back(std::move(episode));
        }
    }
    album->score = item.score.value_or("");
    album->subCategoryName = item.sub_category_name.value_or("");
    album->categoryId = item.category_id.value_or(0);
    album->categoryName = item.category_name.value_or("");
    album->playStatus = item.play_status.value_or("");
    album->isEnd = item.is_end.value_or("");
    album->publisher = item.publisher.value_or("");
    album->id = item.id.value_or("");
    album->title = item.title.value_or("");
    album->pageTitles = item.page_titles.value_or(std::vector<std::string>{});
    album->description = item.represent.value_or("");
    album->areaName = item.area_name.value_or("");
    album->metadata = item.metadata.value_or(std::vector<std::string>{});
    album->episoLatest = item.episo_latest.value_or("");
    album->source = item.source.value_or("");
    album->image = item.image.value_or("");
    album->videoNum = item.video_num.value_or(0);
    album->downloadFlag = item.download_Flag.value_or(0);
    return album;
}

std::shared_ptr<QVDetailsItemsModel> QVDetailsItemsModel::copy() const {
    return std::make_shared<QVDetailsItemsModel>(*this);
}
