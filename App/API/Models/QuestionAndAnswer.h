#pragma once
// One question and answer shown in a feedback entry.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/QVKeyTable.h"

struct QuestionAndAnswer {
    std::optional<std::string> question;
    std::optional<std::string> answer;
    std::optional<std::int64_t> typeId;

    static const QVKeyTable<QuestionAndAnswer>& keyTable();
    bool operator==(const QuestionAndAnswer& other) const;
};
