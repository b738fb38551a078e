#include "App/API/Models/QVSyncHistoryResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVSyncHistoryResponse>& QVSyncHistoryResponse::keyTable() {
    static const auto table =
        QVKeyTable<QVSyncHistoryResponse>().bind("items", &QVSyncHistoryResponse::items);
    return table;
}

bool QVSyncHistoryResponse::operator==(const QVSyncHistoryResponse& other) const {
    return qvModelEqual(items, other.items);
}
