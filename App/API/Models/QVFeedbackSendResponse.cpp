#include "App/API/Models/QVFeedbackSendResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedbackSendResponse>& QVFeedbackSendResponse::keyTable() {
    static const auto table = QVKeyTable<QVFeedbackSendResponse>()
                                  .bind("code", &QVFeedbackSendResponse::code)
                                  .bind("cost", &QVFeedbackSendResponse::cost)
                                  .bind("msg", &QVFeedbackSendResponse::msg)
                                  .bind("data", &QVFeedbackSendResponse::data);
    return table;
}

bool QVFeedbackSendResponse::operator==(const QVFeedbackSendResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(msg, other.msg) &&
           qvModelEqual(data, other.data);
}
