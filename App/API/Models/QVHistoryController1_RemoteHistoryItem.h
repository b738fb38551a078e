#pragma once
// One remote history record.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVHistoryController1_RemoteHistoryItem {
    std::optional<std::string> cid;
    std::string albumId;
    std::optional<std::string> videoId;
    std::optional<std::int64_t> playTime;
    std::optional<std::string> updateTime;
    std::optional<std::string> source;
    std::optional<std::int64_t> duration;
    std::optional<std::int64_t> action;

    static const QVKeyTable<QVHistoryController1_RemoteHistoryItem>& keyTable();
    bool operator==(const QVHistoryController1_RemoteHistoryItem& other) const;
};
