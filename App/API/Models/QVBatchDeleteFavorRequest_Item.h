#pragma once
// Reply of the batch favourite request (/tovik/batchcollection).
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVBatchDeleteFavorRequest_Item {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::optional<std::int64_t> data;

    static const QVKeyTable<QVBatchDeleteFavorRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVBatchDeleteFavorRequest_Item& other) const;
};
