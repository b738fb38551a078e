#pragma once
// Reply of the related-albums request of the detail page.
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVAlbumsVideoRequest_Item_Albums.h"
#include "App/API/QVKeyTable.h"

struct QVAlbumsVideoRequest_Item {
    std::optional<std::string> status;
    std::optional<std::string> message;
    std::optional<std::string> reid;
    std::optional<std::string> bucket;
    std::optional<std::vector<std::shared_ptr<QVAlbumsVideoRequest_Item_Albums>>> albums;

    static const QVKeyTable<QVAlbumsVideoRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVAlbumsVideoRequest_Item& other) const;
};
