#pragma once
// Reply of the suggestion request (/tovik/suggest).

#include <memory>
#include <string>
#include <vector>

#include "App/API/Models/QVSearchSuggestItem.h"
#include "App/API/QVKeyTable.h"

struct QVSearchSuggestResponse {
    std::string status;
    std::string message;
    std::vector<std::shared_ptr<QVSearchSuggestItem>> items;

    static const QVKeyTable<QVSearchSuggestResponse>& keyTable();
    bool operator==(const QVSearchSuggestResponse& other) const;
};
