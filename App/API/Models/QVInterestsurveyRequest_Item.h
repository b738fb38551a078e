#pragma once
// Reply of the interest survey (/tovik/interestsurvey).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVInterestsurveyRequest_Item_Items.h"
#include "App/API/QVKeyTable.h"

struct QVInterestsurveyRequest_Item {
    std::optional<std::string> message;
    std::optional<std::string> status;
    std::optional<std::string> reid;
    std::optional<std::string> bucket;
    std::optional<std::vector<std::shared_ptr<QVInterestsurveyRequest_Item_Items>>> items;

    static const QVKeyTable<QVInterestsurveyRequest_Item>& keyTable();
    bool operator==(const QVInterestsurveyRequest_Item& other) const;
};
