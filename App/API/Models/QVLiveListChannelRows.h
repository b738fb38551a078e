#pragma once
// The channel groups of the QVLiveListChannelResponse reply.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVLiveItem.h"
#include "App/API/QVKeyTable.h"

struct QVLiveListChannelRows {
    std::optional<std::vector<std::shared_ptr<QVLiveItem>>> satellite;
    std::optional<std::vector<std::shared_ptr<QVLiveItem>>> cctv;
    std::optional<std::vector<std::shared_ptr<QVLiveItem>>> hd;

    static const QVKeyTable<QVLiveListChannelRows>& keyTable();
    bool operator==(const QVLiveListChannelRows& other) const;
};
