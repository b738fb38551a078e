#include "App/API/Models/QVLiveListChannelResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVLiveListChannelResponse>& QVLiveListChannelResponse::keyTable() {
    static const auto table = QVKeyTable<QVLiveListChannelResponse>()
                                  .bind("status", &QVLiveListChannelResponse::status)
                                  .bind("rows", &QVLiveListChannelResponse::rows);
    return table;
}

bool QVLiveListChannelResponse::operator==(const QVLiveListChannelResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(rows, other.rows);
}
