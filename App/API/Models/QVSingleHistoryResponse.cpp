#include "App/API/Models/QVSingleHistoryResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVSingleHistoryResponse>& QVSingleHistoryResponse::keyTable() {
    static const auto table = QVKeyTable<QVSingleHistoryResponse>()
                                  .bind("code", &QVSingleHistoryResponse::code)
                                  .bind("cost", &QVSingleHistoryResponse::cost)
                                  .bind("data", &QVSingleHistoryResponse::data);
    return table;
}

bool QVSingleHistoryResponse::operator==(const QVSingleHistoryResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
