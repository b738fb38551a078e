#include "App/API/Models/QVFeedbackResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedbackResponse>& QVFeedbackResponse::keyTable() {
    static const auto table = QVKeyTable<QVFeedbackResponse>()
                                  .bind("code", &QVFeedbackResponse::code)
                                  .bind("cost", &QVFeedbackResponse::cost)
                                  .bind("msg", &QVFeedbackResponse::msg)
                                  .bind("data", &QVFeedbackResponse::data);
    return table;
}

bool QVFeedbackResponse::operator==(const QVFeedbackResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(msg, other.msg) &&
           qvModelEqual(data, other.data);
}
