#pragma once
// One feed entry (album, video, star, topic, rank or live).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVPlayableItem.h"
#include "App/API/QVEnumerations.h"
#include "App/API/QVKeyTable.h"

struct QVFeedItem {
    std::string title;
    std::string subTitle;
    std::string playCount;
    std::string description;
    // Built by the home feed from `description` before the entry is shown; no key fills it.
    std::optional<std::string> formatedDescription;
    std::string image;
    std::string label;
    std::int64_t categoryId = 0;
    std::vector<std::shared_ptr<QVPlayableItem>> videos;
    std::string id;
    QVFeedItemContentType contentType = QVFeedItemContentType::Album;
    QVFeedItemImageType imageType = QVFeedItemImageType::Big;
    QVFeedItemRecType recType = QVFeedItemRecType::Album;
    std::string categoryName;
    std::string source;
    std::string aid;
    std::string episoLatest;
    // Set by the home feed when the entry's album is among the collected albums; no key fills it.
    bool isCollected = false;
    std::string mark;
    std::string charactersIntro;

    static const QVKeyTable<QVFeedItem>& keyTable();
    bool operator==(const QVFeedItem& other) const;
};
