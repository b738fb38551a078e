#include "App/API/Models/QVLiveStreamResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVLiveStreamResponse>& QVLiveStreamResponse::keyTable() {
    static const auto table = QVKeyTable<QVLiveStreamResponse>()
                                  .bind("status", &QVLiveStreamResponse::status)
                                  .bind("rows", &QVLiveStreamResponse::rows);
    return table;
}

bool QVLiveStreamResponse::operator==(const QVLiveStreamResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(rows, other.rows);
}
