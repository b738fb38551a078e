#pragma once
// Reply of a history synchronisation step.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVHistorySyncResponse {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::optional<std::string> data;

    static const QVKeyTable<QVHistorySyncResponse>& keyTable();
    bool operator==(const QVHistorySyncResponse& other) const;
};
