#include "App/API/Models/QVServerTokenRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVServerTokenRequest_Item>& QVServerTokenRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVServerTokenRequest_Item>()
                                  .bind("code", &QVServerTokenRequest_Item::codeKey)
                                  .bind("cost", &QVServerTokenRequest_Item::costKey)
                                  .bind("msg", &QVServerTokenRequest_Item::msgKey)
                                  .bind("data", &QVServerTokenRequest_Item::dataKey);
    return table;
}

std::string QVServerTokenRequest_Item::description() const {
    return QVMapper<QVServerTokenRequest_Item>::description(*this);
}

bool QVServerTokenRequest_Item::operator==(const QVServerTokenRequest_Item& other) const {
    return qvModelEqual(codeKey, other.codeKey) && qvModelEqual(costKey, other.costKey) &&
           qvModelEqual(msgKey, other.msgKey) && qvModelEqual(dataKey, other.dataKey);
}
