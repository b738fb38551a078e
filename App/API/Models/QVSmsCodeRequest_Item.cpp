#include "App/API/Models/QVSmsCodeRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSmsCodeRequest_Item>& QVSmsCodeRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVSmsCodeRequest_Item>()
                                  .bind("code", &QVSmsCodeRequest_Item::codeKey)
                                  .bind("cost", &QVSmsCodeRequest_Item::costKey);
    return table;
}

std::string QVSmsCodeRequest_Item::description() const {
    return QVMapper<QVSmsCodeRequest_Item>::description(*this);
}

bool QVSmsCodeRequest_Item::operator==(const QVSmsCodeRequest_Item& other) const {
    return qvModelEqual(codeKey, other.codeKey) && qvModelEqual(costKey, other.costKey);
}
