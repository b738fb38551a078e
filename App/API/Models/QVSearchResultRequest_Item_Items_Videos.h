#pragma once
// One video of a search result.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSearchResultRequest_Item_Items_Videos {
    std::optional<std::string> gvid;
    std::optional<std::string> title;
    std::optional<std::string> url;

    static const QVKeyTable<QVSearchResultRequest_Item_Items_Videos>& keyTable();
    std::string description() const;
    bool operator==(const QVSearchResultRequest_Item_Items_Videos& other) const;
};
