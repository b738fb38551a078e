#pragma once
// One episode of the detail reply.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVDetailsRequest_Item_Item_Videos {
    std::optional<std::string> order;
    std::optional<std::string> title;
    std::optional<std::string> gvid;
    std::optional<std::string> image;

    static const QVKeyTable<QVDetailsRequest_Item_Item_Videos>& keyTable();
    std::string description() const;
    bool operator==(const QVDetailsRequest_Item_Item_Videos& other) const;
};
