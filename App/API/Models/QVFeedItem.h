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
    std::string playCount;
    std::string description;
    std::string image;
    std::string label;
    std::vector<std::shared_ptr<QVPlayableItem>> videos;
    std::int64_t categoryId = 0;
    std::string categoryName;
    std::string id;
    QVFeedItemContentType contentType = QVFeedItemContentType::Album;
    QVFeedItemImageType imageType = QVFeedItemImageType::Big;
    std::string source;
    QVFeedItemRecType recType = QVFeedItemRecType::Album;
    std::string aid;
    std::string episoLatest;
    std::string mark;
    std::string charactersIntro;
    std::string subTitle;
    // Set by the code that uses the model; no key fills them.
    std::optional<std::string> formatedDescription;
    bool isCollected = false;

    static const QVKeyTable<QVFeedItem>& keyTable();
    bool operator==(const QVFeedItem& other) const;
};
