#pragma once
// One favourite.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVFavoriteListResponse_FavoriteItem {
    std::optional<std::string> id;
    std::optional<std::string> vid;
    std::optional<std::string> title;
    std::optional<std::string> episo_num;
    std::optional<std::int64_t> category_id;
    std::optional<std::string> category_name;
    std::optional<std::string> image;
    std::optional<std::int64_t> content_type;
    std::optional<std::int64_t> is_end;
    std::optional<std::string> episo_latest;
    std::optional<std::int64_t> data_count;
    std::optional<std::string> create_time;
    std::optional<std::string> source;
    std::optional<std::string> pageUrl;

    static const QVKeyTable<QVFavoriteListResponse_FavoriteItem>& keyTable();
    bool operator==(const QVFavoriteListResponse_FavoriteItem& other) const;
};
