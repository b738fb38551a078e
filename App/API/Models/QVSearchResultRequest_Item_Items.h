#pragma once
// One search result album.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVSearchResultRequest_Item_Items_Videos.h"
#include "App/API/QVKeyTable.h"

struct QVSearchResultRequest_Item_Items {
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::optional<std::string> play_count;
    std::optional<std::vector<std::shared_ptr<QVSearchResultRequest_Item_Items_Videos>>> videos;
    std::optional<std::int64_t> category_id;
    std::optional<std::string> category_name;
    std::optional<std::string> image;
    std::optional<std::int64_t> content_type;
    std::optional<std::string> source;

    static const QVKeyTable<QVSearchResultRequest_Item_Items>& keyTable();
    std::string description() const;
    bool operator==(const QVSearchResultRequest_Item_Items& other) const;
};
