#pragma once
// Reply of the single play-record request.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSingleHistoryResponse {
    std::string code;
    std::int64_t cost = 0;
    std::string data;

    static const QVKeyTable<QVSingleHistoryResponse>& keyTable();
    bool operator==(const QVSingleHistoryResponse& other) const;
};
