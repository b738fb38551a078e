#pragma once
// Error report fetched from the local streaming engine.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/QVKeyTable.h"

struct QVVRNReportItem {
    std::vector<nlohmann::json> errors;
    bool shouldReport = false;

    static const QVKeyTable<QVVRNReportItem>& keyTable();
    bool operator==(const QVVRNReportItem& other) const;
};
