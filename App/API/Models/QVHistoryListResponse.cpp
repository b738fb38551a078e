#include "App/API/Models/QVHistoryListResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVHistoryListResponse>& QVHistoryListResponse::keyTable() {
    static const auto table =
        QVKeyTable<QVHistoryListResponse>().bind("items", &QVHistoryListResponse::items);
    return table;
}

bool QVHistoryListResponse::operator==(const QVHistoryListResponse& other) const {
    return qvModelEqual(items, other.items);
}
