#pragma once
// The album item shared by favourites, history and the edit lists; its field source starts as "default".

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
    bool isFinished = false;
    std::string latestEpisodeTitle;
    std::int64_t numEpisodes = 0;
    std::string seid;
    std::string bucket;
    std::string tid;
    std::string rid;

    static const QVKeyTable<QVFavorItem>& keyTable();
    bool operator==(const QVFavorItem& other) const;
};
