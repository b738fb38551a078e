#include "App/API/Models/QVBatchDeleteFavorRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVBatchDeleteFavorRequest_Item>& QVBatchDeleteFavorRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVBatchDeleteFavorRequest_Item>()
                                  .bind("code", &QVBatchDeleteFavorRequest_Item::code)
                                  .bind("cost", &QVBatchDeleteFavorRequest_Item::cost)
                                  .bind("data", &QVBatchDeleteFavorRequest_Item::data);
    return table;
}

std::string QVBatchDeleteFavorRequest_Item::description() const {
    return QVMapper<QVBatchDeleteFavorRequest_Item>::description(*this);
}

bool QVBatchDeleteFavorRequest_Item::operator==(const QVBatchDeleteFavorRequest_Item& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
