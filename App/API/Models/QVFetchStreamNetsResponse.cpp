#include "App/API/Models/QVFetchStreamNetsResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFetchStreamNetsResponse>& QVFetchStreamNetsResponse::keyTable() {
    static const auto table = QVKeyTable<QVFetchStreamNetsResponse>()
                                  .inherit(QVBaseResponse::keyTable())
                                  .bind("data", &QVFetchStreamNetsResponse::data);
    return table;
}

bool QVFetchStreamNetsResponse::operator==(const QVFetchStreamNetsResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(data, other.data);
}
