#pragma once
// Reply of the profile update request.
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVUpdataUserinfoRequest_Item {
    std::optional<std::int64_t> code;
    std::optional<std::string> msg;
    std::optional<std::int64_t> cost;

    static const QVKeyTable<QVUpdataUserinfoRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVUpdataUserinfoRequest_Item& other) const;
};
