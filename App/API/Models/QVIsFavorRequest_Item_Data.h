#pragma once
// The "data" object of the QVIsFavorRequest_Item reply.
// Its description is the indented JSON text.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVIsFavorRequest_Item_Data {
    std::optional<std::int64_t> existing;

    static const QVKeyTable<QVIsFavorRequest_Item_Data>& keyTable();
    std::string description() const;
    bool operator==(const QVIsFavorRequest_Item_Data& other) const;
};
