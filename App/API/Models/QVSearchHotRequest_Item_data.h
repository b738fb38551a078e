#pragma once
// One hot-list entry.
// Its description is the indented JSON text.

#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVSearchHotRequest_Item_data {
    std::optional<std::string> name;

    static const QVKeyTable<QVSearchHotRequest_Item_data>& keyTable();
    std::string description() const;
    bool operator==(const QVSearchHotRequest_Item_data& other) const;
};
