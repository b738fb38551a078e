#pragma once
// Reply of the Weibo user request.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSinaUserinfoItem {
    std::optional<std::string> userNameKey;
    std::optional<std::string> openIdKey;
    std::optional<std::string> userPicKey;
    std::optional<std::string> genderKey;

    static const QVKeyTable<QVSinaUserinfoItem>& keyTable();
    std::string description() const;
    bool operator==(const QVSinaUserinfoItem& other) const;
};
