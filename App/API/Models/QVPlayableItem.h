#pragma once
// One playable video of a feed entry or history item.

#include <cstdint>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVPlayableItem {
    std::string title;
    std::string image;
    std::int64_t order = 0;
    std::string id;
    std::string url;

    static const QVKeyTable<QVPlayableItem>& keyTable();
    bool operator==(const QVPlayableItem& other) const;
};
