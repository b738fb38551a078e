#include "App/API/Models/QVCommitHistoryResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVCommitHistoryResponse>& QVCommitHistoryResponse::keyTable() {
    static const auto table = QVKeyTable<QVCommitHistoryResponse>()
                                  .bind("code", &QVCommitHistoryResponse::code)
                                  .bind("cost", &QVCommitHistoryResponse::cost)
                                  .bind("data", &QVCommitHistoryResponse::data);
    return table;
}

bool QVCommitHistoryResponse::operator==(const QVCommitHistoryResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
