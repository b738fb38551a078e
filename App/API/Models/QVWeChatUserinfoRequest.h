#pragma once
// Parameter object of the WeChat user-information request: written to JSON it gives "access_token" and
// "openid", both set by the login flow.

#include <string>

#include "App/API/QVKeyTable.h"

struct QVWeChatUserinfoRequest {
    static constexpr const char* kPath = "/sns/userinfo";

    std::string access_token;
    std::string openid;

    static const QVKeyTable<QVWeChatUserinfoRequest>& keyTable();
};
