#pragma once
// Reply of the index request (/tovik/getindex).
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVGetIndexRequest_Item_Item.h"
#include "App/API/QVKeyTable.h"

struct QVGetIndexRequest_Item {
    std::optional<std::string> status;
    std::shared_ptr<QVGetIndexRequest_Item_Item> item;

    static const QVKeyTable<QVGetIndexRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVGetIndexRequest_Item& other) const;
};
