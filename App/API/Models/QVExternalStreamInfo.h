#pragma once
// Extraction instructions for an outside page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/QVKeyTable.h"

struct QVExternalStreamInfo {
    std::string pageUrl;
    std::string requestFormat;
    std::optional<std::vector<std::string>> apiList;
    std::string source;
    std::optional<nlohmann::json> rule;
    std::optional<std::vector<std::string>> allowedFormats;
    std::optional<std::vector<std::string>> streamList;
    std::optional<nlohmann::json> header;
    std::string osType;
    std::int64_t eid = 0;

    static const QVKeyTable<QVExternalStreamInfo>& keyTable();
    bool operator==(const QVExternalStreamInfo& other) const;
};
