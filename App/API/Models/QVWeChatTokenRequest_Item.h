#pragma once
// Reply of the WeChat access-token request.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVWeChatTokenRequest_Item {
    std::optional<std::string> access_token;
    std::optional<std::string> expires_in;
    std::optional<std::string> refresh_token;
    std::optional<std::string> openid;
    std::optional<std::string> scope;

    static const QVKeyTable<QVWeChatTokenRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVWeChatTokenRequest_Item& other) const;
};
