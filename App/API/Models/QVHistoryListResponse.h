#pragma once
// Reply of the history list.

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVHistoryListResponse_HistoryItem1.h"
#include "App/API/QVKeyTable.h"

struct QVHistoryListResponse {
    using HistoryItem1 = QVHistoryListResponse_HistoryItem1;

    std::vector<std::shared_ptr<QVHistoryListResponse_HistoryItem1>> items;

    static const QVKeyTable<QVHistoryListResponse>& keyTable();
    bool operator==(const QVHistoryListResponse& other) const;
};
