#pragma once
// Reply of the feedback history.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/FeedbackDetail.h"
#include "App/API/QVKeyTable.h"

struct QVFeedbackResponse {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::optional<std::string> msg;
    std::shared_ptr<FeedbackDetail> data;

    static const QVKeyTable<QVFeedbackResponse>& keyTable();
    bool operator==(const QVFeedbackResponse& other) const;
};
