#pragma once
// Reply of the live channel list.

#include <memory>
#include <string>

#include "App/API/Models/QVLiveListChannelRows.h"
#include "App/API/QVKeyTable.h"

struct QVLiveListChannelResponse {
    std::string status = "200";
    std::shared_ptr<QVLiveListChannelRows> rows;

    static const QVKeyTable<QVLiveListChannelResponse>& keyTable();
    bool operator==(const QVLiveListChannelResponse& other) const;
};
