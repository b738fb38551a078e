#pragma once
// Reply of the favourites list (/tovik/collectionlist).
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVCollectionlistRequest_Item_Items.h"
#include "App/API/QVKeyTable.h"

struct QVCollectionlistRequest_Item {
    std::optional<std::string> status;
    std::optional<std::int64_t> data_count;
    std::optional<std::vector<std::shared_ptr<QVCollectionlistRequest_Item_Items>>> items;

    static const QVKeyTable<QVCollectionlistRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVCollectionlistRequest_Item& other) const;
};
