#include "App/API/Models/QVResponseQuestion.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVResponseQuestion>& QVResponseQuestion::keyTable() {
    static const auto table = QVKeyTable<QVResponseQuestion>()
                                  .bind("question", &QVResponseQuestion::question)
                                  .bind("answer", &QVResponseQuestion::answer);
    return table;
}

bool QVResponseQuestion::operator==(const QVResponseQuestion& other) const {
    return qvModelEqual(question, other.question) && qvModelEqual(answer, other.answer);
}
