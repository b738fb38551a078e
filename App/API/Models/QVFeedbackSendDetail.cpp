#include "App/API/Models/QVFeedbackSendDetail.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedbackSendDetail>& QVFeedbackSendDetail::keyTable() {
    static const auto table = QVKeyTable<QVFeedbackSendDetail>().bind("id", &QVFeedbackSendDetail::id);
    return table;
}

bool QVFeedbackSendDetail::operator==(const QVFeedbackSendDetail& other) const {
    return qvModelEqual(id, other.id);
}
