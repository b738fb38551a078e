#pragma once
// Reply of the favourite-id list (/tovik/collectionidlist).

#include <string>
#include <vector>

#include "App/API/QVKeyTable.h"

struct QVCollectionIDResponse {
    std::string status;
    std::vector<std::string> aidItems;

    static const QVKeyTable<QVCollectionIDResponse>& keyTable();
    bool operator==(const QVCollectionIDResponse& other) const;
};
