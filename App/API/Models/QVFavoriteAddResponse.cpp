#include "App/API/Models/QVFavoriteAddResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFavoriteAddResponse>& QVFavoriteAddResponse::keyTable() {
    static const auto table = QVKeyTable<QVFavoriteAddResponse>()
                                  .bind("code", &QVFavoriteAddResponse::code)
                                  .bind("cost", &QVFavoriteAddResponse::cost)
                                  .bind("data", &QVFavoriteAddResponse::data);
    return table;
}

bool QVFavoriteAddResponse::operator==(const QVFavoriteAddResponse& other) const {
    return qvModelEqual(code, other.code) && qvModelEqual(cost, other.cost) && qvModelEqual(data, other.data);
}
