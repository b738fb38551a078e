#include "App/API/Models/QVHistorySyncResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVHistorySyncResponse>& QVHistorySyncResponse::keyTable() {
    static const auto table = QVKeyTable<QVHistorySyncResponse>()
                                  .bind("code", &QVHistorySyncResponse::code)
                                  .bind("cost", &QVHistorySyncResponse::cost)
                                  .bind("data", &QVHistorySyncResponse::data);
    return table;
}

bool QVHistorySyncResponse::operator==(const QVHistorySyncResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
