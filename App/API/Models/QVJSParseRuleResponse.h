#pragma once
// Reply of the extraction-rule request (/tovik/extractjs).

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVJSParseRuleResponse {
    std::optional<std::string> code;
    std::int64_t version = 1;

    static const QVKeyTable<QVJSParseRuleResponse>& keyTable();
    bool operator==(const QVJSParseRuleResponse& other) const;
};
