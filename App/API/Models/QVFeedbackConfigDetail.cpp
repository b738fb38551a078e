#include "App/API/Models/QVFeedbackConfigDetail.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedbackConfigDetail>& QVFeedbackConfigDetail::keyTable() {
    static const auto table = QVKeyTable<QVFeedbackConfigDetail>()
                                  .bind("gap", &QVFeedbackConfigDetail::gap)
                                  .bind("faq", &QVFeedbackConfigDetail::faq)
                                  .bind("reply", &QVFeedbackConfigDetail::reply);
    return table;
}

bool QVFeedbackConfigDetail::operator==(const QVFeedbackConfigDetail& other) const {
    return qvModelEqual(gap, other.gap) && qvModelEqual(faq, other.faq) && qvModelEqual(reply, other.reply);
}
