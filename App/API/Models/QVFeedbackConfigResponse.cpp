#include "App/API/Models/QVFeedbackConfigResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedbackConfigResponse>& QVFeedbackConfigResponse::keyTable() {
    static const auto table = QVKeyTable<QVFeedbackConfigResponse>()
                                  .bind("status", &QVFeedbackConfigResponse::status)
                                  .bind("avatar", &QVFeedbackConfigResponse::avatar)
                                  .bind("version", &QVFeedbackConfigResponse::version)
                                  .bind("data", &QVFeedbackConfigResponse::data);
    return table;
}

bool QVFeedbackConfigResponse::operator==(const QVFeedbackConfigResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(avatar, other.avatar) &&
           qvModelEqual(version, other.version) && qvModelEqual(data, other.data);
}
