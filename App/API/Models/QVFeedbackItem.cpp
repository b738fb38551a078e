#include "App/API/Models/QVFeedbackItem.h"

#include "App/API/DateTransform.h"
#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedbackItem>& QVFeedbackItem::keyTable() {
    static const auto table = QVKeyTable<QVFeedbackItem>()
                                  .bind("user", &QVFeedbackItem::userRaw)
                                  .bind("timeStamp", &QVFeedbackItem::timeStamp, DateTransform())
                                  .bind("message", &QVFeedbackItem::message)
                                  .bind("typeId", &QVFeedbackItem::typeId)
                                  .bind("headerText", &QVFeedbackItem::headerText)
                                  .bind("questionAndAnswers", &QVFeedbackItem::questionAndAnswers)
                                  .bind("footerText", &QVFeedbackItem::footerText);
    return table;
}

bool QVFeedbackItem::operator==(const QVFeedbackItem& other) const {
    return qvModelEqual(userRaw, other.userRaw) && qvModelEqual(timeStamp, other.timeStamp) &&
           qvModelEqual(message, other.message) && qvModelEqual(typeId, other.typeId) &&
           qvModelEqual(headerText, other.headerText) &&
           qvModelEqual(questionAndAnswers, other.questionAndAnswers) &&
           qvModelEqual(footerText, other.footerText);
}
