#pragma once
// One video of a ranked album.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVRankDetailsRequest_Item_Items_Videos {
    std::optional<std::string> title;
    std::optional<std::string> gvid;
    std::optional<std::string> url;

    static const QVKeyTable<QVRankDetailsRequest_Item_Items_Videos>& keyTable();
    std::string description() const;
    bool operator==(const QVRankDetailsRequest_Item_Items_Videos& other) const;
};
