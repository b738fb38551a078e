#include "App/API/Models/QVGetIndexRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVGetIndexRequest_Item>& QVGetIndexRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVGetIndexRequest_Item>()
                                  .bind("status", &QVGetIndexRequest_Item::status)
                                  .bind("item", &QVGetIndexRequest_Item::item);
    return table;
}

std::string QVGetIndexRequest_Item::description() const {
    return QVMapper<QVGetIndexRequest_Item>::description(*this);
}

bool QVGetIndexRequest_Item::operator==(const QVGetIndexRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(item, other.item);
}
