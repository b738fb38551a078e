#pragma once
// Reply of the home feed (/tovik/rec).

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVFeedItem.h"
#include "App/API/QVKeyTable.h"

struct QVFeedResponse {
    std::string message;
    std::string status;
    std::string reid;
    std::string bucket;
    std::vector<std::shared_ptr<QVFeedItem>> items;

    static const QVKeyTable<QVFeedResponse>& keyTable();
    bool operator==(const QVFeedResponse& other) const;
};
