#pragma once
// Reply of the is-favourite query.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVIsFavorRequest_Item_Data.h"
#include "App/API/QVKeyTable.h"

struct QVIsFavorRequest_Item {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::shared_ptr<QVIsFavorRequest_Item_Data> data;

    static const QVKeyTable<QVIsFavorRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVIsFavorRequest_Item& other) const;
};
