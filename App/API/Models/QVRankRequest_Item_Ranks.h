#pragma once
// One rank list.
// Its description is the indented JSON text.

#include <optional>
#include <string>
#include <vector>

#include "App/API/QVKeyTable.h"

struct QVRankRequest_Item_Ranks {
    std::optional<std::string> title;
    std::optional<std::string> play_count;
    std::optional<std::string> rid;
    std::optional<std::string> poster;
    std::optional<std::vector<std::string>> items;
    std::optional<std::string> label;

    static const QVKeyTable<QVRankRequest_Item_Ranks>& keyTable();
    std::string description() const;
    bool operator==(const QVRankRequest_Item_Ranks& other) const;
};
