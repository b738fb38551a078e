#include "App/API/Models/QVResponseQuestionType.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVResponseQuestionType>& QVResponseQuestionType::keyTable() {
    static const auto table = QVKeyTable<QVResponseQuestionType>()
                                  .bind("questions", &QVResponseQuestionType::questions)
                                  .bind("type", &QVResponseQuestionType::type)
                                  .bind("type_id", &QVResponseQuestionType::type_id);
    return table;
}

bool QVResponseQuestionType::operator==(const QVResponseQuestionType& other) const {
    return qvModelEqual(questions, other.questions) && qvModelEqual(type, other.type) &&
           qvModelEqual(type_id, other.type_id);
}
