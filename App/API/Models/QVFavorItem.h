#pragma once
// One entry of the user's favourites (an album, a video or a topic); its field source starts as "default".
// A record is known by its id and kind: two records of the same favorId and contentType are the same
// favourite whatever else they hold.

#include <cstdint>
#include <string>

#include "App/API/QVEnumerations.h"
#include "App/API/QVKeyTable.h"

struct QVFavorItem {
    std::string watchHistory;
    std::string date;
    std::string favorId;
    std::int64_t categoryId = 0;
    std::string categoryName;
    QVFeedItemContentType contentType = QVFeedItemContentType::Album;
    std::string title;
    std::string image;
    std::string pageUrl;
    std::string vid;
    std::string aid;
    // Set by the code that uses the model; no key fills them.
    std::int64_t watchEpisode = 0;
    std::int64_t watchMinute = 0;
    std::int64_t watchSecond = 0;
    std::string source = "default";
    // 1 when the series is complete; any other value while it is still being updated.
    std::int64_t isFinished = 1;
    std::string latestEpisodeTitle;
    std::int64_t numEpisodes = 1;
    std::string seid;
    std::string bucket;
    std::string tid;
    std::string rid;

    static const QVKeyTable<QVFavorItem>& keyTable();
    bool operator==(const QVFavorItem& other) const;
};
