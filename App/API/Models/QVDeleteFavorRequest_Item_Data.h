#pragma once
// The "data" object of the QVDeleteFavorRequest_Item reply.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVDeleteFavorRequest_Item_Data {
    std::optional<std::string> id;
    std::optional<std::string> time;

    static const QVKeyTable<QVDeleteFavorRequest_Item_Data>& keyTable();
    std::string description() const;
    bool operator==(const QVDeleteFavorRequest_Item_Data& other) const;
};
