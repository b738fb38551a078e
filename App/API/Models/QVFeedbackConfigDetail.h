#pragma once
// The "data" object of the QVFeedbackConfigResponse reply.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVFeedbackGapInfo.h"
#include "App/API/Models/QVResponseQuestionType.h"
#include "App/API/QVKeyTable.h"

struct QVFeedbackConfigDetail {
    std::shared_ptr<QVFeedbackGapInfo> gap;
    std::optional<std::vector<std::shared_ptr<QVResponseQuestionType>>> faq;
    std::optional<std::vector<std::string>> reply;

    static const QVKeyTable<QVFeedbackConfigDetail>& keyTable();
    bool operator==(const QVFeedbackConfigDetail& other) const;
};
