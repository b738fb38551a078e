#pragma once
// Reply of the QQ user-information request.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVQQUserinfoItem {
    std::optional<std::string> userNameKey;
    std::optional<std::string> userPicKey;
    std::optional<std::string> genderKey;

    static const QVKeyTable<QVQQUserinfoItem>& keyTable();
    std::string description() const;
    bool operator==(const QVQQUserinfoItem& other) const;
};
