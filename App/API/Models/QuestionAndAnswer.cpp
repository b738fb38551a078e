#include "App/API/Models/QuestionAndAnswer.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QuestionAndAnswer>& QuestionAndAnswer::keyTable() {
    static const auto table = QVKeyTable<QuestionAndAnswer>()
                                  .bind("question", &QuestionAndAnswer::question)
                                  .bind("answer", &QuestionAndAnswer::answer)
                                  .bind("typeId", &QuestionAndAnswer::typeId);
    return table;
}

bool QuestionAndAnswer::operator==(const QuestionAndAnswer& other) const {
    return qvModelEqual(question, other.question) && qvModelEqual(answer, other.answer) &&
           qvModelEqual(typeId, other.typeId);
}
