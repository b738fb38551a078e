#pragma once
// Reply of the add-favourite request (/tovik/addcollection).
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVAddFavorRequest_Item_Data.h"
#include "App/API/QVKeyTable.h"

struct QVAddFavorRequest_Item {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::shared_ptr<QVAddFavorRequest_Item_Data> data;

    static const QVKeyTable<QVAddFavorRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVAddFavorRequest_Item& other) const;
};
