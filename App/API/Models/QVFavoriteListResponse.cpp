#include "App/API/Models/QVFavoriteListResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFavoriteListResponse>& QVFavoriteListResponse::keyTable() {
    static const auto table = QVKeyTable<QVFavoriteListResponse>()
                                  .bind("status", &QVFavoriteListResponse::code)
                                  .bind("data_count", &QVFavoriteListResponse::data_count)
                                  .bind("items", &QVFavoriteListResponse::items);
    return table;
}

bool QVFavoriteListResponse::operator==(const QVFavoriteListResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(data_count, other.data_count) &&
           qvModelEqual(items, other.items);
}
