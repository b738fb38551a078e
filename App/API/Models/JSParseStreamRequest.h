#pragma once
// Input handed to the page-extraction script.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/QVKeyTable.h"

struct JSParseStreamRequest {
    std::string content;
    std::string pageUrl;
    std::string streamUrl;
    std::optional<nlohmann::json> rule;

    static const QVKeyTable<JSParseStreamRequest>& keyTable();
    bool operator==(const JSParseStreamRequest& other) const;
};
