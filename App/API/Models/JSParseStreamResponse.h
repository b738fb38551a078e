#pragma once
// Result returned by the page-extraction script.

#include <string>

#include "App/API/QVKeyTable.h"

struct JSParseStreamResponse {
    std::string state;
    std::string message;
    std::string stream;

    static const QVKeyTable<JSParseStreamResponse>& keyTable();
    bool operator==(const JSParseStreamResponse& other) const;
};
