#pragma once
// Turns the feedback configuration into chat items: the greeting that lists the question types, and one
// list of questions with answers per type (kept until the user picks that type).

#include <memory>

struct QVFeedbackConfigDetail;
struct QVFeedbackItem;
struct QVResponseQuestionType;

inline constexpr const char* kFeedbackGreetingHeader =
    "hi 很荣幸认识您！ 建议、问题统统可以来找我哦！\n遇到如下问题时，请点击：";
inline constexpr const char* kFeedbackListFooter = "如果没能帮到您，请@小编姐姐出面解决！";

// The greeting, stamped now; none when the configuration has no "faq".
std::shared_ptr<QVFeedbackItem> convertToFeedbackItem(const QVFeedbackConfigDetail& detail);
// The type's question list, without time stamp, carrying the type's id.
std::shared_ptr<QVFeedbackItem> convertToFeedbackItem(const QVResponseQuestionType& type);
