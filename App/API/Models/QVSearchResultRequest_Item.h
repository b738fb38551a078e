#pragma once
// Reply of the search request (/tovik/search).
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVSearchResultRequest_Item_Items.h"
#include "App/API/QVKeyTable.h"

struct QVSearchResultRequest_Item {
    std::optional<std::string> status;
    std::optional<std::int64_t> illegal_flag;
    std::optional<std::string> correct_flag;
    std::optional<std::string> correct_word;
    std::optional<std::string> search_word;
    std::optional<std::string> reid;
    std::optional<std::int64_t> bucket;
    std::optional<std::vector<std::shared_ptr<QVSearchResultRequest_Item_Items>>> items;

    static const QVKeyTable<QVSearchResultRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVSearchResultRequest_Item& other) const;
};
