#pragma once
// Reply of the live list.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVLiveItem.h"
#include "App/API/QVKeyTable.h"

struct QVLiveListResponse {
    std::optional<std::vector<std::string>> page_titles;
    std::string status;
    std::optional<std::vector<std::shared_ptr<QVLiveItem>>> rows;

    static const QVKeyTable<QVLiveListResponse>& keyTable();
    bool operator==(const QVLiveListResponse& other) const;
};
