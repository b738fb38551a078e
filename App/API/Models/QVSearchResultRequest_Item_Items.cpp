#include "App/API/Models/QVSearchResultRequest_Item_Items.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSearchResultRequest_Item_Items>& QVSearchResultRequest_Item_Items::keyTable() {
    static const auto table = QVKeyTable<QVSearchResultRequest_Item_Items>()
                                  .bind("id", &QVSearchResultRequest_Item_Items::id)
                                  .bind("title", &QVSearchResultRequest_Item_Items::title)
                                  .bind("play_count", &QVSearchResultRequest_Item_Items::play_count)
                                  .bind("videos", &QVSearchResultRequest_Item_Items::videos)
                                  .bind("category_id", &QVSearchResultRequest_Item_Items::category_id)
                                  .bind("category_name", &QVSearchResultRequest_Item_Items::category_name)
                                  .bind("image", &QVSearchResultRequest_Item_Items::image)
                                  .bind("content_type", &QVSearchResultRequest_Item_Items::content_type)
                                  .bind("source", &QVSearchResultRequest_Item_Items::source);
    return table;
}

std::string QVSearchResultRequest_Item_Items::description() const {
    return QVMapper<QVSearchResultRequest_Item_Items>::description(*this);
}

bool QVSearchResultRequest_Item_Items::operator==(const QVSearchResultRequest_Item_Items& other) const {
    return qvModelEqual(id, other.id) && qvModelEqual(title, other.title) &&
           qvModelEqual(play_count, other.play_count) && qvModelEqual(videos, other.videos) &&
           qvModelEqual(category_id, other.category_id) && qvModelEqual(category_name, other.category_name) &&
           qvModelEqual(image, other.image) && qvModelEqual(content_type, other.content_type) &&
           qvModelEqual(source, other.source);
}
