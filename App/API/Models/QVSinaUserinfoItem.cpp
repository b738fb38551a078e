#include "App/API/Models/QVSinaUserinfoItem.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSinaUserinfoItem>& QVSinaUserinfoItem::keyTable() {
    static const auto table = QVKeyTable<QVSinaUserinfoItem>()
                                  .bind("name", &QVSinaUserinfoItem::userNameKey)
                                  .bind("idstr", &QVSinaUserinfoItem::openIdKey)
                                  .bind("avatar_large", &QVSinaUserinfoItem::userPicKey)
                                  .bind("gender", &QVSinaUserinfoItem::genderKey);
    return table;
}

std::string QVSinaUserinfoItem::description() const {
    return QVMapper<QVSinaUserinfoItem>::description(*this);
}

bool QVSinaUserinfoItem::operator==(const QVSinaUserinfoItem& other) const {
    return qvModelEqual(userNameKey, other.userNameKey) && qvModelEqual(openIdKey, other.openIdKey) &&
           qvModelEqual(userPicKey, other.userPicKey) && qvModelEqual(genderKey, other.genderKey);
}
