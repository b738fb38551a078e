#pragma once
// Reply of the filter list (/tovik/filterlist).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/subItem.h"
#include "App/API/QVKeyTable.h"

struct FliterListResponse {
    std::optional<std::vector<std::shared_ptr<subItem>>> items;
    std::string status;

    static const QVKeyTable<FliterListResponse>& keyTable();
    bool operator==(const FliterListResponse& other) const;
};
