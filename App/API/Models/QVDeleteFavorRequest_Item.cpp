#include "App/API/Models/QVDeleteFavorRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVDeleteFavorRequest_Item>& QVDeleteFavorRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVDeleteFavorRequest_Item>()
                                  .bind("code", &QVDeleteFavorRequest_Item::code)
                                  .bind("cost", &QVDeleteFavorRequest_Item::cost)
                                  .bind("data", &QVDeleteFavorRequest_Item::data);
    return table;
}

std::string QVDeleteFavorRequest_Item::description() const {
    return QVMapper<QVDeleteFavorRequest_Item>::description(*this);
}

bool QVDeleteFavorRequest_Item::operator==(const QVDeleteFavorRequest_Item& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
