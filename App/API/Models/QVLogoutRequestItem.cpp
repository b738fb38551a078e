#include "App/API/Models/QVLogoutRequestItem.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVLogoutRequestItem>& QVLogoutRequestItem::keyTable() {
    static const auto table = QVKeyTable<QVLogoutRequestItem>()
                                  .bind("code", &QVLogoutRequestItem::code)
                                  .bind("cost", &QVLogoutRequestItem::cost)
                                  .bind("msg", &QVLogoutRequestItem::msg)
                                  .bind("data", &QVLogoutRequestItem::data);
    return table;
}

std::string QVLogoutRequestItem::description() const {
    return QVMapper<QVLogoutRequestItem>::description(*this);
}

bool QVLogoutRequestItem::operator==(const QVLogoutRequestItem& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(msg, other.msg) &&
           qvModelEqual(data, other.data);
}
