#include "App/API/Models/QVWeChatUserinfoRequest.h"

const QVKeyTable<QVWeChatUserinfoRequest>& QVWeChatUserinfoRequest::keyTable() {
    static const auto table = QVKeyTable<QVWeChatUserinfoRequest>()
                                  .bind("access_token", &QVWeChatUserinfoRequest::access_token)
                                  .bind("openid", &QVWeChatUserinfoRequest::openid);
    return table;
}
