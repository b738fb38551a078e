#include "App/API/Models/QVFavoriteAddResponse_FavoriteItem.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVDateTransform.h"

const QVKeyTable<QVFavoriteAddResponse_FavoriteItem>& QVFavoriteAddResponse_FavoriteItem::keyTable() {
    static const auto table = QVKeyTable<QVFavoriteAddResponse_FavoriteItem>()
                                  .bind("id", &QVFavoriteAddResponse_FavoriteItem::id)
                                  .bind("time", &QVFavoriteAddResponse_FavoriteItem::time, QVDateTransform());
    return table;
}

bool QVFavoriteAddResponse_FavoriteItem::operator==(const QVFavoriteAddResponse_FavoriteItem& other) const {
    return qvModelEqual(id, other.id) && qvModelEqual(time, other.time);
}
