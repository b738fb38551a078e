#include "App/API/Models/QVDetailsRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVDetailsRequest_Item>& QVDetailsRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVDetailsRequest_Item>()
                                  .bind("status", &QVDetailsRequest_Item::status)
                                  .bind("item", &QVDetailsRequest_Item::item);
    return table;
}

std::string QVDetailsRequest_Item::description() const {
    return QVMapper<QVDetailsRequest_Item>::description(*this);
}

bool QVDetailsRequest_Item::operator==(const QVDetailsRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(item, other.item);
}
