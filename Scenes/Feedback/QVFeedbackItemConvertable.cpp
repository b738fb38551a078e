/*
 * Builds the chat items that stand for the feedback configuration. One overload turns the whole
 * configuration into a stamped greeting with one entry per question type; the other turns a single
 * type into its list of questions and answers. The time stamp matters later:
 * QVFeedbackItemStore::saveToDB() files a stamped item under the conversation and an unstamped one
 * with a type id in the question list cache.
 */
#include "Scenes/Feedback/QVFeedbackItemConvertable.h"

#include <chrono>

#include "App/API/Models/QVFeedbackConfigDetail.h"
#include "App/API/Models/QVFeedbackItem.h"
#include "App/API/Models/QVResponseQuestion.h"
#include "App/API/Models/QVResponseQuestionType.h"
#include "Scenes/Feedback/QVFeedbackItemStore.h"

std::shared_ptr<QVFeedbackItem> convertToFeedbackItem(const QVFeedbackConfigDetail& detail) {
    if (!detail.faq) {
        return nullptr;
    }
    auto item = std::make_shared<QVFeedbackItem>();
    item->headerText = kFeedbackGreetingHeader;
    std::vector<std::shared_ptr<QuestionAndAnswer>> pairs;
    for (const auto& type : *detail.faq) {
        auto pair = std::make_shared<QuestionAndAnswer>();
        // A null type still yields an entry, so entry i of the greeting stays in line with entry i
        // of `faq`.
        if (type) {
            pair->question = type->type;
            // The type's first question serves as the preview under its name; it is empty when
            // there is no question to show.
            std::string first;
            if (type->questions && !type->questions->empty() && type->questions->front()) {
                first = type->questions->front()->question.value_or("");
            }
            pair->answer = first;
            pair->typeId = type->type_id;
        } else {
            pair->answer = std::string();
        }
        pairs.push_back(std::move(pair));
    }
    item->questionAndAnswers = std::move(pairs);
    item->footerText = kFeedbackListFooter;
    item->timeStamp = QVFeedbackItemStore::now();
    return item;
}

std::shared_ptr<QVFeedbackItem> convertToFeedbackItem(const QVResponseQuestionType& type) {
    auto item = std::make_shared<QVFeedbackItem>();
    if (type.type) {
        std::string header = *type.type;
        // Only the first ASCII '?' is replaced, otherwise the suffix is appended: both "A?" and
        // "A" become "A如下，请查阅：".
        auto mark = header.find('?');
        if (mark == std::string::npos) {
            header += "如下，请查阅：";
        } else {
            header.replace(mark, 1, "如下，请查阅：");
        }
        item->headerText = std::move(header);
    }
    if (type.questions) {
        std::vector<std::shared_ptr<QuestionAndAnswer>> pairs;
        for (const auto& question : *type.questions) {
            auto pair = std::make_shared<QuestionAndAnswer>();
            if (question) {
                pair->question = question->question;
                pair->answer = question->answer;
            }
            pairs.push_back(std::move(pair));
        }
        item->questionAndAnswers = std::move(pairs);
    }
    item->footerText = kFeedbackListFooter;
    item->typeId = type.type_id;
    return item;
}
