#pragma once
// Reply of the rank list (/tovik/ranklist).
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVRankRequest_Item_Ranks.h"
#include "App/API/QVKeyTable.h"

struct QVRankRequest_Item {
    std::optional<std::string> status;
    std::optional<std::vector<std::shared_ptr<QVRankRequest_Item_Ranks>>> items;

    static const QVKeyTable<QVRankRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVRankRequest_Item& other) const;
};
