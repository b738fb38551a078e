#pragma once
// The added favourite.

#include <optional>
#include <string>

#include "App/API/QVDate.h"
#include "App/API/QVKeyTable.h"

struct QVFavoriteAddResponse_FavoriteItem {
    std::optional<std::string> id;
    std::optional<QVDate> time;

    static const QVKeyTable<QVFavoriteAddResponse_FavoriteItem>& keyTable();
    bool operator==(const QVFavoriteAddResponse_FavoriteItem& other) const;
};
