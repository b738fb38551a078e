#pragma once
// Reply of the hot list.
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVSearchHotRequest_Item_data.h"
#include "App/API/QVKeyTable.h"

struct QVSearchHotRequest_Item {
    std::optional<std::string> status;
    std::optional<std::vector<std::shared_ptr<QVSearchHotRequest_Item_data>>> data;

    static const QVKeyTable<QVSearchHotRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVSearchHotRequest_Item& other) const;
};
