#pragma once
// The start-picture campaign of the upgrade reply.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVUpgradeRequest_Item_launch {
    std::optional<std::int64_t> switchon;
    std::optional<std::string> tStartDate;
    std::optional<std::string> tEndDate;
    std::optional<std::string> title;
    std::optional<std::string> image_2x;
    std::optional<std::string> image_3x;
    std::optional<std::int64_t> linkType;
    std::optional<std::string> link;

    static const QVKeyTable<QVUpgradeRequest_Item_launch>& keyTable();
    bool operator==(const QVUpgradeRequest_Item_launch& other) const;
};
