#pragma once
// Limits of the feedback chat.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVFeedbackGapInfo {
    std::optional<std::int64_t> gap_count;
    std::optional<std::int64_t> gap_time;

    static const QVKeyTable<QVFeedbackGapInfo>& keyTable();
    bool operator==(const QVFeedbackGapInfo& other) const;
};
