#include "App/API/Models/QVRankRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVRankRequest_Item>& QVRankRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVRankRequest_Item>()
                                  .bind("status", &QVRankRequest_Item::status)
                                  .bind("items", &QVRankRequest_Item::items);
    return table;
}

std::string QVRankRequest_Item::description() const {
    return QVMapper<QVRankRequest_Item>::description(*this);
}

bool QVRankRequest_Item::operator==(const QVRankRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(items, other.items);
}
