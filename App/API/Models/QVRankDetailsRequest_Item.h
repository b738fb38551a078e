#pragma once
// Reply of one rank list (/tovik/rank).
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVRankDetailsRequest_Item_Items.h"
#include "App/API/QVKeyTable.h"

struct QVRankDetailsRequest_Item {
    std::optional<std::string> status;
    std::optional<std::vector<std::shared_ptr<QVRankDetailsRequest_Item_Items>>> items;
    std::optional<std::string> title;
    std::optional<std::string> image;

    static const QVKeyTable<QVRankDetailsRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVRankDetailsRequest_Item& other) const;
};
