#pragma once
// One survey choice.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVInterestsurveyRequest_Item_Items {
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::optional<std::string> image;
    std::optional<std::int64_t> category_id;
    std::optional<std::int64_t> content_type;
    std::optional<std::string> src;

    static const QVKeyTable<QVInterestsurveyRequest_Item_Items>& keyTable();
    bool operator==(const QVInterestsurveyRequest_Item_Items& other) const;
};
