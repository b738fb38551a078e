#pragma once
// The user data of the login reply.
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVServerTokenRequest_Item_data {
    std::optional<std::string> tokenKey;
    std::optional<std::string> imageUrl;
    std::optional<std::string> userName;
    std::optional<std::int64_t> gender;
    std::optional<std::int64_t> userId;
    std::optional<std::string> age;
    bool isFirst = false;

    static const QVKeyTable<QVServerTokenRequest_Item_data>& keyTable();
    std::string description() const;
    bool operator==(const QVServerTokenRequest_Item_data& other) const;
};
