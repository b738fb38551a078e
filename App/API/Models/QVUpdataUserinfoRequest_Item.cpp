#include "App/API/Models/QVUpdataUserinfoRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVUpdataUserinfoRequest_Item>& QVUpdataUserinfoRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVUpdataUserinfoRequest_Item>()
                                  .bind("code", &QVUpdataUserinfoRequest_Item::code)
                                  .bind("msg", &QVUpdataUserinfoRequest_Item::msg)
                                  .bind("cost", &QVUpdataUserinfoRequest_Item::cost);
    return table;
}

std::string QVUpdataUserinfoRequest_Item::description() const {
    return QVMapper<QVUpdataUserinfoRequest_Item>::description(*this);
}

bool QVUpdataUserinfoRequest_Item::operator==(const QVUpdataUserinfoRequest_Item& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(msg, other.msg) && qvModelEqual(cost, other.cost);
}
