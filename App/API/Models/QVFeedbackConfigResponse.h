#pragma once
// Reply of the feedback configuration (/tovik/feedconf).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVFeedbackConfigDetail.h"
#include "App/API/QVKeyTable.h"

struct QVFeedbackConfigResponse {
    std::optional<std::string> status;
    std::optional<std::string> avatar;
    std::optional<std::int64_t> version;
    std::shared_ptr<QVFeedbackConfigDetail> data;

    static const QVKeyTable<QVFeedbackConfigResponse>& keyTable();
    bool operator==(const QVFeedbackConfigResponse& other) const;
};
