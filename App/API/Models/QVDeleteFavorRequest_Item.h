#pragma once
// Reply of the delete-favourite request.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVDeleteFavorRequest_Item_Data.h"
#include "App/API/QVKeyTable.h"

struct QVDeleteFavorRequest_Item {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::shared_ptr<QVDeleteFavorRequest_Item_Data> data;

    static const QVKeyTable<QVDeleteFavorRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVDeleteFavorRequest_Item& other) const;
};
