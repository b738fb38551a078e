#pragma once
// One related album.
// Its description is the indented JSON text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVAlbumsVideoRequest_Item_Albums_Videos.h"
#include "App/API/QVKeyTable.h"

struct QVAlbumsVideoRequest_Item_Albums {
    std::optional<std::int64_t> episoCount;
    std::optional<std::string> title;
    std::optional<std::string> watchedNumber;
    std::optional<std::string> subtitle;
    std::optional<std::string> poster;
    std::optional<std::string> global_aid;
    std::optional<std::string> type;
    std::optional<std::string> category;
    std::optional<std::string> posterType;
    std::optional<std::vector<std::shared_ptr<QVAlbumsVideoRequest_Item_Albums_Videos>>> videos;
    std::optional<std::string> key;

    static const QVKeyTable<QVAlbumsVideoRequest_Item_Albums>& keyTable();
    std::string description() const;
    bool operator==(const QVAlbumsVideoRequest_Item_Albums& other) const;
};
