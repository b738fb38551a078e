#include "App/API/Models/QVGetIndexRequest_Item_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVGetIndexRequest_Item_Item>& QVGetIndexRequest_Item_Item::keyTable() {
    static const auto table =
        QVKeyTable<QVGetIndexRequest_Item_Item>().bind("index", &QVGetIndexRequest_Item_Item::index);
    return table;
}

std::string QVGetIndexRequest_Item_Item::description() const {
    return QVMapper<QVGetIndexRequest_Item_Item>::description(*this);
}

bool QVGetIndexRequest_Item_Item::operator==(const QVGetIndexRequest_Item_Item& other) const {
    return qvModelEqual(index, other.index);
}
