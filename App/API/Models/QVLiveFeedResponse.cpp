#include "App/API/Models/QVLiveFeedResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVLiveFeedResponse>& QVLiveFeedResponse::keyTable() {
    static const auto table = QVKeyTable<QVLiveFeedResponse>()
                                  .bind("status", &QVLiveFeedResponse::status)
                                  .bind("rows", &QVLiveFeedResponse::rows);
    return table;
}

bool QVLiveFeedResponse::operator==(const QVLiveFeedResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(rows, other.rows);
}
