#pragma once
// Reply of the index request (/tovik/getindex).

#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVGetIndexRequest_Item_Item.h"
#include "App/API/QVKeyTable.h"

struct QVGetIndexRequest_Item {
    std::optional<std::string> status;
    std::shared_ptr<QVGetIndexRequest_Item_Item> item;

    static const QVKeyTable<QVGetIndexRequest_Item>& keyTable();
};
