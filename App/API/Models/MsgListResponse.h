#pragma once
// Reply of the user message list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/BaseMsg.h"
#include "App/API/QVKeyTable.h"

struct MsgListResponse {
    std::string code;
    std::int64_t cost = 0;
    std::optional<std::vector<std::shared_ptr<BaseMsg>>> feeds;

    static const QVKeyTable<MsgListResponse>& keyTable();
    bool operator==(const MsgListResponse& other) const;
};
