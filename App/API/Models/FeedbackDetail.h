#pragma once
// The "data" object of the feedback history.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/FeedbackDetailItem.h"
#include "App/API/QVKeyTable.h"

struct FeedbackDetail {
    std::optional<std::vector<std::shared_ptr<FeedbackDetailItem>>> feeds;
    std::optional<std::int64_t> total;

    static const QVKeyTable<FeedbackDetail>& keyTable();
    bool operator==(const FeedbackDetail& other) const;
};
