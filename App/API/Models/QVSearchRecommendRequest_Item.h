#pragma once
// Reply of the search recommendation.
// Its description is the indented JSON text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVSearchRecommendRequest_Item_albums.h"
#include "App/API/QVKeyTable.h"

struct QVSearchRecommendRequest_Item {
    std::optional<std::vector<std::shared_ptr<QVSearchRecommendRequest_Item_albums>>> albums;

    static const QVKeyTable<QVSearchRecommendRequest_Item>& keyTable();
    std::string description() const;
    bool operator==(const QVSearchRecommendRequest_Item& other) const;
};
