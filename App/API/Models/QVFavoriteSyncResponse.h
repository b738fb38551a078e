#pragma once
// Reply of the favourite synchronisation.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/QVKeyTable.h"

struct QVFavoriteSyncResponse {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::optional<std::string> msg;
    std::optional<nlohmann::json> data;

    static const QVKeyTable<QVFavoriteSyncResponse>& keyTable();
    bool operator==(const QVFavoriteSyncResponse& other) const;
};
