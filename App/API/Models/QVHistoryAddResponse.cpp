#include "App/API/Models/QVHistoryAddResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVHistoryAddResponse>& QVHistoryAddResponse::keyTable() {
    static const auto table = QVKeyTable<QVHistoryAddResponse>()
                                  .bind("code", &QVHistoryAddResponse::code)
                                  .bind("cost", &QVHistoryAddResponse::cost)
                                  .bind("data", &QVHistoryAddResponse::data);
    return table;
}

bool QVHistoryAddResponse::operator==(const QVHistoryAddResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
