#pragma once
// The "item" object of the index reply (/tovik/getindex).

#include <cstdint>
#include <optional>

#include "App/API/QVKeyTable.h"

struct QVGetIndexRequest_Item_Item {
    std::optional<std::int64_t> index;

    static const QVKeyTable<QVGetIndexRequest_Item_Item>& keyTable();
};
