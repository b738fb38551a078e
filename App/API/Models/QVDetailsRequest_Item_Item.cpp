#include "App/API/Models/QVDetailsRequest_Item_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVDetailsRequest_Item_Item>& QVDetailsRequest_Item_Item::keyTable() {
    static const auto table = QVKeyTable<QVDetailsRequest_Item_Item>()
                                  .bind("page_index", &QVDetailsRequest_Item_Item::page_index)
                                  .bind("publish_date", &QVDetailsRequest_Item_Item::publish_date)
                                  .bind("play_count", &QVDetailsRequest_Item_Item::play_count)
                                  .bind("episo_num", &QVDetailsRequest_Item_Item::episo_num)
                                  .bind("videos", &QVDetailsRequest_Item_Item::videos)
                                  .bind("score", &QVDetailsRequest_Item_Item::score)
                                  .bind("sub_category_name", &QVDetailsRequest_Item_Item::sub_category_name)
                                  .bind("category_id", &QVDetailsRequest_Item_Item::category_id)
                                  .bind("category_name", &QVDetailsRequest_Item_Item::category_name)
                                  .bind("play_status", &QVDetailsRequest_Item_Item::play_status)
                                  .bind("is_end", &QVDetailsRequest_Item_Item::is_end)
                                  .bind("publisher", &QVDetailsRequest_Item_Item::publisher)
                                  .bind("id", &QVDetailsRequest_Item_Item::id)
                                  .bind("title", &QVDetailsRequest_Item_Item::title)
                                  .bind("page_titles", &QVDetailsRequest_Item_Item::page_titles)
                                  .bind("description", &QVDetailsRequest_Item_Item::represent)
                                  .bind("area_name", &QVDetailsRequest_Item_Item::area_name)
                                  .bind("metadata", &QVDetailsRequest_Item_Item::metadata)
                                  .bind("episo_latest", &QVDetailsRequest_Item_Item::episo_latest)
                                  .bind("source", &QVDetailsRequest_Item_Item::source)
                                  .bind("image", &QVDetailsRequest_Item_Item::image)
                                  .bind("video_num", &QVDetailsRequest_Item_Item::video_num)
                                  .bind("download_flag", &QVDetailsRequest_Item_Item::download_Flag);
    return table;
}

std::string QVDetailsRequest_Item_Item::description() const {
    return QVMapper<QVDetailsRequest_Item_Item>::description(*this);
}

bool QVDetailsRequest_Item_Item::operator==(const QVDetailsRequest_Item_Item& other) const {
    return qvModelEqual(page_index, other.page_index) && qvModelEqual(publish_date, other.publish_date) &&
           qvModelEqual(play_count, other.play_count) && qvModelEqual(episo_num, other.episo_num) &&
           qvModelEqual(videos, other.videos) && qvModelEqual(score, other.score) &&
           qvModelEqual(sub_category_name, other.sub_category_name) &&
           qvModelEqual(category_id, other.category_id) && qvModelEqual(category_name, other.category_name) &&
           qvModelEqual(play_status, other.play_status) && qvModelEqual(is_end, other.is_end) &&
           qvModelEqual(publisher, other.publisher) && qvModelEqual(id, other.id) &&
           qvModelEqual(title, other.title) && qvModelEqual(page_titles, other.page_titles) &&
           qvModelEqual(represent, other.represent) && qvModelEqual(area_name, other.area_name) &&
           qvModelEqual(metadata, other.metadata) && qvModelEqual(episo_latest, other.episo_latest) &&
           qvModelEqual(source, other.source) && qvModelEqual(image, other.image) &&
           qvModelEqual(video_num, other.video_num) && qvModelEqual(download_Flag, other.download_Flag);
}
