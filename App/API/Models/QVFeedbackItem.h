#pragma once
// One entry of the feedback chat (also stored as JSON in the feedback store).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QuestionAndAnswer.h"
#include "App/API/QVDate.h"
#include "App/API/QVKeyTable.h"

struct QVFeedbackItem {
    std::optional<std::int64_t> userRaw;
    std::optional<QVDate> timeStamp;
    std::optional<std::string> message;
    std::optional<std::int64_t> typeId;
    std::optional<std::string> headerText;
    std::optional<std::vector<std::shared_ptr<QuestionAndAnswer>>> questionAndAnswers;
    std::optional<std::string> footerText;

    static const QVKeyTable<QVFeedbackItem>& keyTable();
    bool operator==(const QVFeedbackItem& other) const;
};
