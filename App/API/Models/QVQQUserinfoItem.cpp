#include "App/API/Models/QVQQUserinfoItem.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVQQUserinfoItem>& QVQQUserinfoItem::keyTable() {
    static const auto table = QVKeyTable<QVQQUserinfoItem>()
                                  .bind("nickname", &QVQQUserinfoItem::userNameKey)
                                  .bind("figureurl_qq_2", &QVQQUserinfoItem::userPicKey)
                                  .bind("gender", &QVQQUserinfoItem::genderKey);
    return table;
}

std::string QVQQUserinfoItem::description() const {
    return QVMapper<QVQQUserinfoItem>::description(*this);
}

bool QVQQUserinfoItem::operator==(const QVQQUserinfoItem& other) const {
    return qvModelEqual(userNameKey, other.userNameKey) && qvModelEqual(userPicKey, other.userPicKey) &&
           qvModelEqual(genderKey, other.genderKey);
}
