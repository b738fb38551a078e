#include "App/API/Models/QVCollectionlistRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVCollectionlistRequest_Item>& QVCollectionlistRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVCollectionlistRequest_Item>()
                                  .bind("code", &QVCollectionlistRequest_Item::status)
                                  .bind("data_count", &QVCollectionlistRequest_Item::data_count)
                                  .bind("items", &QVCollectionlistRequest_Item::items);
    return table;
}

std::string QVCollectionlistRequest_Item::description() const {
    return QVMapper<QVCollectionlistRequest_Item>::description(*this);
}

bool QVCollectionlistRequest_Item::operator==(const QVCollectionlistRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(data_count, other.data_count) &&
           qvModelEqual(items, other.items);
}
