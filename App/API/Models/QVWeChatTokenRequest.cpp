#include "App/API/Models/QVWeChatTokenRequest.h"

#include "App/API/QVSettings.h"

const QVKeyTable<QVWeChatTokenRequest>& QVWeChatTokenRequest::keyTable() {
    static const auto table = QVKeyTable<QVWeChatTokenRequest>()
                                  .bind("appid", &QVWeChatTokenRequest::appid)
                                  .bind("secret", &QVWeChatTokenRequest::secret)
                                  .bind("code", &QVWeChatTokenRequest::code)
                                  .bind("grant_type", &QVWeChatTokenRequest::grant_type);
    return table;
}

std::string QVWeChatTokenRequest::setting(const char* name) {
    return QVSettings::value(name).value_or("");
}
