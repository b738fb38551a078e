#include "App/API/Models/QVAddFavorRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVAddFavorRequest_Item>& QVAddFavorRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVAddFavorRequest_Item>()
                                  .bind("code", &QVAddFavorRequest_Item::code)
                                  .bind("cost", &QVAddFavorRequest_Item::cost)
                                  .bind("data", &QVAddFavorRequest_Item::data);
    return table;
}

std::string QVAddFavorRequest_Item::description() const {
    return QVMapper<QVAddFavorRequest_Item>::description(*this);
}

bool QVAddFavorRequest_Item::operator==(const QVAddFavorRequest_Item& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
