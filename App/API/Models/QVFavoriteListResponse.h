#pragma once
// Reply of the favourite list (favourite controller).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVFavoriteListResponse_FavoriteItem.h"
#include "App/API/QVKeyTable.h"

struct QVFavoriteListResponse {
    using FavoriteItem = QVFavoriteListResponse_FavoriteItem;

    std::optional<std::string> code;
    std::optional<std::int64_t> data_count;
    std::optional<std::vector<std::shared_ptr<QVFavoriteListResponse_FavoriteItem>>> items;

    static const QVKeyTable<QVFavoriteListResponse>& keyTable();
    bool operator==(const QVFavoriteListResponse& other) const;
};
