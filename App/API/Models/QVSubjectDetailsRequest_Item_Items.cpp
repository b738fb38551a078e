#include "App/API/Models/QVSubjectDetailsRequest_Item_Items.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSubjectDetailsRequest_Item_Items>& QVSubjectDetailsRequest_Item_Items::keyTable() {
    static const auto table = QVKeyTable<QVSubjectDetailsRequest_Item_Items>()
                                  .bind("title", &QVSubjectDetailsRequest_Item_Items::title)
                                  .bind("play_count", &QVSubjectDetailsRequest_Item_Items::play_count)
                                  .bind("episo_num", &QVSubjectDetailsRequest_Item_Items::episo_num)
                                  .bind("gaid", &QVSubjectDetailsRequest_Item_Items::gaid)
                                  .bind("videos", &QVSubjectDetailsRequest_Item_Items::videos)
                                  .bind("image", &QVSubjectDetailsRequest_Item_Items::image)
                                  .bind("label", &QVSubjectDetailsRequest_Item_Items::label)
                                  .bind("description", &QVSubjectDetailsRequest_Item_Items::sub_title)
                                  .bind("episo_latest", &QVSubjectDetailsRequest_Item_Items::episo_latest)
                                  .bind("category_id", &QVSubjectDetailsRequest_Item_Items::category_id)
                                  .bind("source", &QVSubjectDetailsRequest_Item_Items::source);
    return table;
}

std::string QVSubjectDetailsRequest_Item_Items::description() const {
    return QVMapper<QVSubjectDetailsRequest_Item_Items>::description(*this);
}

bool QVSubjectDetailsRequest_Item_Items::operator==(const QVSubjectDetailsRequest_Item_Items& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(play_count, other.play_count) &&
           qvModelEqual(episo_num, other.episo_num) && qvModelEqual(gaid, other.gaid) &&
           qvModelEqual(videos, other.videos) && qvModelEqual(image, other.image) &&
           qvModelEqual(label, other.label) && qvModelEqual(sub_title, other.sub_title) &&
           qvModelEqual(episo_latest, other.episo_latest) && qvModelEqual(category_id, other.category_id) &&
           qvModelEqual(source, other.source);
}
