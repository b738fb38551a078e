#include "App/API/Models/QVRankDetailsRequest_Item_Items.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVRankDetailsRequest_Item_Items>& QVRankDetailsRequest_Item_Items::keyTable() {
    static const auto table = QVKeyTable<QVRankDetailsRequest_Item_Items>()
                                  .bind("title", &QVRankDetailsRequest_Item_Items::title)
                                  .bind("play_count", &QVRankDetailsRequest_Item_Items::play_count)
                                  .bind("episo_num", &QVRankDetailsRequest_Item_Items::episo_num)
                                  .bind("gaid", &QVRankDetailsRequest_Item_Items::gaid)
                                  .bind("label", &QVRankDetailsRequest_Item_Items::label)
                                  .bind("description", &QVRankDetailsRequest_Item_Items::sub_title)
                                  .bind("image", &QVRankDetailsRequest_Item_Items::image)
                                  .bind("videos", &QVRankDetailsRequest_Item_Items::videos)
                                  .bind("category_id", &QVRankDetailsRequest_Item_Items::category_id)
                                  .bind("source", &QVRankDetailsRequest_Item_Items::source);
    return table;
}

std::string QVRankDetailsRequest_Item_Items::description() const {
    return QVMapper<QVRankDetailsRequest_Item_Items>::description(*this);
}

bool QVRankDetailsRequest_Item_Items::operator==(const QVRankDetailsRequest_Item_Items& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(play_count, other.play_count) &&
           qvModelEqual(episo_num, other.episo_num) && qvModelEqual(gaid, other.gaid) &&
           qvModelEqual(label, other.label) && qvModelEqual(sub_title, other.sub_title) &&
           qvModelEqual(image, other.image) && qvModelEqual(videos, other.videos) &&
           qvModelEqual(category_id, other.category_id) && qvModelEqual(source, other.source);
}
