#pragma once
// Reply of the live hall (/tovik/livehall).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVLiveItem.h"
#include "App/API/QVKeyTable.h"

struct QVLiveFeedResponse {
    std::string status;
    std::optional<std::vector<std::shared_ptr<QVLiveItem>>> rows;

    static const QVKeyTable<QVLiveFeedResponse>& keyTable();
    bool operator==(const QVLiveFeedResponse& other) const;
};
