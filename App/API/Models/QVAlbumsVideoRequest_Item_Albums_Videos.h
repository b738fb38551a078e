#pragma once
// One video of a related album.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVAlbumsVideoRequest_Item_Albums_Videos {
    std::optional<std::string> title;
    std::optional<std::string> episoIndex;
    std::optional<std::string> global_vid;

    static const QVKeyTable<QVAlbumsVideoRequest_Item_Albums_Videos>& keyTable();
    std::string description() const;
    bool operator==(const QVAlbumsVideoRequest_Item_Albums_Videos& other) const;
};
