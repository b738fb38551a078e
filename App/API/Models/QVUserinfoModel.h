#pragma once
// Stored user information (stored as JSON text under the user-defaults key "userinfo").

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVUserinfoModel {
    std::optional<std::string> token;
    std::optional<std::string> openId;
    std::optional<std::string> imageUrl;
    std::optional<std::string> userName;
    std::optional<std::string> gender;
    std::optional<std::string> phoneNumber;
    std::optional<std::string> accessToken;
    std::optional<std::int64_t> userId;
    std::optional<std::string> age;

    static const QVKeyTable<QVUserinfoModel>& keyTable();
    bool operator==(const QVUserinfoModel& other) const;
};
