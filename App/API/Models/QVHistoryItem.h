#pragma once
// One play-history record (also stored as JSON in the history store).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVPlayableItem.h"
#include "App/API/QVDate.h"
#include "App/API/QVEnumerations.h"
#include "App/API/QVKeyTable.h"

struct QVHistoryItem {
    std::string image;
    std::string title;
    std::int64_t episodeNum = 0;
    bool isFinished = false;
    double playTime = 0;
    std::int64_t duration = 0;
    std::optional<QVDate> recordDate;
    QVHistoryItemContentType contentType = QVHistoryItemContentType::Album;
    std::string id;
    std::int64_t playEpisode = 1;
    std::vector<std::shared_ptr<QVPlayableItem>> videos;
    std::string label;
    std::string channelId;
    std::string source;
    std::string url;

    static const QVKeyTable<QVHistoryItem>& keyTable();
    bool operator==(const QVHistoryItem& other) const;
};
