#pragma once
// One synchronised history record.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSyncHistoryItem {
    std::string timestamp;
    std::string id;
    std::int64_t contentType = 0;
    std::string title;
    std::string source;
    std::string label;
    std::int64_t channelId = 0;
    std::string playTime;
    std::string duration;
    std::string vid;
    std::string image;
    bool isFinish = false;
    std::int64_t episoNum = 0;
    std::string url;

    static const QVKeyTable<QVSyncHistoryItem>& keyTable();
    bool operator==(const QVSyncHistoryItem& other) const;
};
