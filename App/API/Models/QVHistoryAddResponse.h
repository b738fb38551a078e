#pragma once
// Reply of adding a history record.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVHistoryAddResponse {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::optional<std::string> data;

    static const QVKeyTable<QVHistoryAddResponse>& keyTable();
    bool operator==(const QVHistoryAddResponse& other) const;
};
