#pragma once
// Reply of adding a favourite (favourite controller).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVFavoriteAddResponse_FavoriteItem.h"
#include "App/API/QVKeyTable.h"

struct QVFavoriteAddResponse {
    using FavoriteItem = QVFavoriteAddResponse_FavoriteItem;

    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::shared_ptr<QVFavoriteAddResponse_FavoriteItem> data;

    static const QVKeyTable<QVFavoriteAddResponse>& keyTable();
    bool operator==(const QVFavoriteAddResponse& other) const;
};
