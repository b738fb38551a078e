#pragma once
// One history record of that list.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVDate.h"
#include "App/API/QVKeyTable.h"

struct QVHistoryListResponse_HistoryItem1 {
    std::optional<QVDate> timestamp;
    std::optional<std::string> id;
    std::int64_t contentType = 0;
    std::optional<std::string> title;
    std::optional<std::string> source;
    std::optional<std::string> label;
    std::int64_t channelId = 0;
    std::optional<std::string> playTime;
    std::optional<std::string> duration;
    std::optional<std::string> vid;
    std::optional<std::string> image;
    bool isFinish = false;
    std::optional<std::int64_t> episoNum;
    std::optional<std::string> url;

    static const QVKeyTable<QVHistoryListResponse_HistoryItem1>& keyTable();
    bool operator==(const QVHistoryListResponse_HistoryItem1& other) const;
};
