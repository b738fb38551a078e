#pragma once
// One video of a recommended album.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSearchRecommendRequest_Item_albums_videos {
    std::optional<std::string> global_vid;
    std::optional<std::string> title;
    std::optional<std::string> episoIndex;
    std::optional<std::string> mid;
    std::optional<std::string> vid;

    static const QVKeyTable<QVSearchRecommendRequest_Item_albums_videos>& keyTable();
    std::string description() const;
    bool operator==(const QVSearchRecommendRequest_Item_albums_videos& other) const;
};
