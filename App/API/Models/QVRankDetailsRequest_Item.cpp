#include "App/API/Models/QVRankDetailsRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVRankDetailsRequest_Item>& QVRankDetailsRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVRankDetailsRequest_Item>()
                                  .bind("status", &QVRankDetailsRequest_Item::status)
                                  .bind("items", &QVRankDetailsRequest_Item::items)
                                  .bind("title", &QVRankDetailsRequest_Item::title)
                                  .bind("image", &QVRankDetailsRequest_Item::image);
    return table;
}

std::string QVRankDetailsRequest_Item::description() const {
    return QVMapper<QVRankDetailsRequest_Item>::description(*this);
}

bool QVRankDetailsRequest_Item::operator==(const QVRankDetailsRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(items, other.items) &&
           qvModelEqual(title, other.title) && qvModelEqual(image, other.image);
}
