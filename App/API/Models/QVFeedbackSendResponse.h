#pragma once
// Reply of sending a feedback message.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVFeedbackSendDetail.h"
#include "App/API/QVKeyTable.h"

struct QVFeedbackSendResponse {
    std::optional<std::string> code;
    std::optional<std::int64_t> cost;
    std::optional<std::string> msg;
    std::shared_ptr<QVFeedbackSendDetail> data;

    static const QVKeyTable<QVFeedbackSendResponse>& keyTable();
    bool operator==(const QVFeedbackSendResponse& other) const;
};
