#pragma once
// Reply of the detail request (/tovik/detail).
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVDetailsRequest_Item_Item.h"
#include "App/API/QVKeyTable.h"

struct QVDetailsRequest_Item {
    std::optional<std::string> status;
    std::shared_ptr<QVDetailsRequest_Item_Item> item;

    static const QVKeyTable<QVDetailsRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVDetailsRequest_Item& other) const;
};
