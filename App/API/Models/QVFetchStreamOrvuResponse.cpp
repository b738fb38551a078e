#include "App/API/Models/QVFetchStreamOrvuResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFetchStreamOrvuResponse>& QVFetchStreamOrvuResponse::keyTable() {
    static const auto table = QVKeyTable<QVFetchStreamOrvuResponse>()
                                  .inherit(QVBaseResponse::keyTable())
                                  .bind("data", &QVFetchStreamOrvuResponse::data);
    return table;
}

bool QVFetchStreamOrvuResponse::operator==(const QVFetchStreamOrvuResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(data, other.data);
}
