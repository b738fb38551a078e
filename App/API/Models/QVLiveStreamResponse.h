#pragma once
// Reply of the live stream request (/tovik/livestream).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVLiveStream.h"
#include "App/API/QVKeyTable.h"

struct QVLiveStreamResponse {
    std::string status;
    std::optional<std::vector<std::shared_ptr<QVLiveStream>>> rows;

    static const QVKeyTable<QVLiveStreamResponse>& keyTable();
    bool operator==(const QVLiveStreamResponse& other) const;
};
