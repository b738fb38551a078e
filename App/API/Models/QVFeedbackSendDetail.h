#pragma once
// The "data" object of the QVFeedbackSendResponse reply.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QVFeedbackSendDetail {
    std::optional<std::int64_t> id;

    static const QVKeyTable<QVFeedbackSendDetail>& keyTable();
    bool operator==(const QVFeedbackSendDetail& other) const;
};
