#include "App/API/Models/QVFetchStreamExternalResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFetchStreamExternalResponse>& QVFetchStreamExternalResponse::keyTable() {
    static const auto table = QVKeyTable<QVFetchStreamExternalResponse>()
                                  .inherit(QVBaseResponse::keyTable())
                                  .bind("data", &QVFetchStreamExternalResponse::data)
                                  .bind("message", &QVFetchStreamExternalResponse::message);
    return table;
}

bool QVFetchStreamExternalResponse::operator==(const QVFetchStreamExternalResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(data, other.data) &&
           qvModelEqual(message, other.message);
}
