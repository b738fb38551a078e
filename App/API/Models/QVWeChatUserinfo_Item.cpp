#include "App/API/Models/QVWeChatUserinfo_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVWeChatUserinfo_Item>& QVWeChatUserinfo_Item::keyTable() {
    static const auto table = QVKeyTable<QVWeChatUserinfo_Item>()
                                  .bind("nickname", &QVWeChatUserinfo_Item::userNameKey)
                                  .bind("headimgurl", &QVWeChatUserinfo_Item::userPicKey)
                                  .bind("openid", &QVWeChatUserinfo_Item::openIdKey)
                                  .bind("sex", &QVWeChatUserinfo_Item::sexKey);
    return table;
}

std::string QVWeChatUserinfo_Item::description() const {
    return QVMapper<QVWeChatUserinfo_Item>::description(*this);
}

bool QVWeChatUserinfo_Item::operator==(const QVWeChatUserinfo_Item& other) const {
    return qvModelEqual(userNameKey, other.userNameKey) && qvModelEqual(userPicKey, other.userPicKey) &&
           qvModelEqual(openIdKey, other.openIdKey) && qvModelEqual(sexKey, other.sexKey);
}
