#pragma once
// One recommended album.
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVSearchRecommendRequest_Item_albums_videos.h"
#include "App/API/QVKeyTable.h"

struct QVSearchRecommendRequest_Item_albums {
    std::optional<std::string> episoCount;
    std::optional<std::string> title;
    std::optional<std::string> category;
    std::optional<std::string> watchedNumber;
    std::optional<std::string> poster;
    std::optional<std::string> aid;
    std::optional<std::string> sub_title;
    std::optional<std::vector<std::shared_ptr<QVSearchRecommendRequest_Item_albums_videos>>> videos;

    static const QVKeyTable<QVSearchRecommendRequest_Item_albums>& keyTable();
    std::string description() const;
    bool operator==(const QVSearchRecommendRequest_Item_albums& other) const;
};
