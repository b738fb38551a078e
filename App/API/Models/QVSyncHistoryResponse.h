#pragma once
// Reply of the history synchronisation (/tovik/playlist).

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVSyncHistoryItem.h"
#include "App/API/QVKeyTable.h"

struct QVSyncHistoryResponse {
    std::vector<std::shared_ptr<QVSyncHistoryItem>> items;

    static const QVKeyTable<QVSyncHistoryResponse>& keyTable();
    bool operator==(const QVSyncHistoryResponse& other) const;
};
