#pragma once
// The "item" object of the index reply (/tovik/getindex).
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVGetIndexRequest_Item_Item {
    std::optional<std::int64_t> index;

    static const QVKeyTable<QVGetIndexRequest_Item_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVGetIndexRequest_Item_Item& other) const;
};
