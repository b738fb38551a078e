#include "App/API/Models/QVFavoriteSyncResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFavoriteSyncResponse>& QVFavoriteSyncResponse::keyTable() {
    static const auto table = QVKeyTable<QVFavoriteSyncResponse>()
                                  .bind("code", &QVFavoriteSyncResponse::code)
                                  .bind("cost", &QVFavoriteSyncResponse::cost)
                                  .bind("msg", &QVFavoriteSyncResponse::msg)
                                  .bind("data", &QVFavoriteSyncResponse::data);
    return table;
}

bool QVFavoriteSyncResponse::operator==(const QVFavoriteSyncResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(msg, other.msg) &&
           qvModelEqual(data, other.data);
}
