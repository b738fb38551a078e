#pragma once
// Reply of the WeChat user-information request.
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVWeChatUserinfo_Item {
    std::optional<std::string> userNameKey;
    std::optional<std::string> userPicKey;
    std::optional<std::string> openIdKey;
    std::optional<std::int64_t> sexKey;

    static const QVKeyTable<QVWeChatUserinfo_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVWeChatUserinfo_Item& other) const;
};
