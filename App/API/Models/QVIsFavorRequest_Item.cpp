#include "App/API/Models/QVIsFavorRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVIsFavorRequest_Item>& QVIsFavorRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVIsFavorRequest_Item>()
                                  .bind("code", &QVIsFavorRequest_Item::code)
                                  .bind("cost", &QVIsFavorRequest_Item::cost)
                                  .bind("data", &QVIsFavorRequest_Item::data);
    return table;
}

std::string QVIsFavorRequest_Item::description() const {
    return QVMapper<QVIsFavorRequest_Item>::description(*this);
}

bool QVIsFavorRequest_Item::operator==(const QVIsFavorRequest_Item& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
