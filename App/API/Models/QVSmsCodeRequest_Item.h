#pragma once
// Reply of the SMS-code request (/tovik/smcode).
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSmsCodeRequest_Item {
    std::optional<std::string> codeKey;
    std::optional<std::int64_t> costKey;

    static const QVKeyTable<QVSmsCodeRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVSmsCodeRequest_Item& other) const;
};
