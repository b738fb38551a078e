#pragma once
// Reply of the batch play-record upload (/tovik/batchplayrecord).

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVCommitHistoryResponse {
    std::string code;
    std::int64_t cost = 0;
    std::string data;

    static const QVKeyTable<QVCommitHistoryResponse>& keyTable();
    bool operator==(const QVCommitHistoryResponse& other) const;
};
