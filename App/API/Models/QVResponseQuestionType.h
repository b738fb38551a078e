#pragma once
// One question type of the feedback FAQ.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVResponseQuestion.h"
#include "App/API/QVKeyTable.h"

struct QVResponseQuestionType {
    std::optional<std::vector<std::shared_ptr<QVResponseQuestion>>> questions;
    std::optional<std::string> type;
    std::optional<std::int64_t> type_id;

    static const QVKeyTable<QVResponseQuestionType>& keyTable();
    bool operator==(const QVResponseQuestionType& other) const;
};
