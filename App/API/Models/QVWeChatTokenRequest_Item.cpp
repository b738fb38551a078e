#include "App/API/Models/QVWeChatTokenRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVWeChatTokenRequest_Item>& QVWeChatTokenRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVWeChatTokenRequest_Item>()
                                  .bind("access_token", &QVWeChatTokenRequest_Item::access_token)
                                  .bind("expires_in", &QVWeChatTokenRequest_Item::expires_in)
                                  .bind("refresh_token", &QVWeChatTokenRequest_Item::refresh_token)
                                  .bind("openid", &QVWeChatTokenRequest_Item::openid)
                                  .bind("scope", &QVWeChatTokenRequest_Item::scope);
    return table;
}

std::string QVWeChatTokenRequest_Item::description() const {
    return QVMapper<QVWeChatTokenRequest_Item>::description(*this);
}

bool QVWeChatTokenRequest_Item::operator==(const QVWeChatTokenRequest_Item& other) const {
    return qvModelEqual(access_token, other.access_token) && qvModelEqual(expires_in, other.expires_in) &&
           qvModelEqual(refresh_token, other.refresh_token) && qvModelEqual(openid, other.openid) &&
           qvModelEqual(scope, other.scope);
}
