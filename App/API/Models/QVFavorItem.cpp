#include "App/API/Models/QVFavorItem.h"

const QVKeyTable<QVFavorItem>& QVFavorItem::keyTable() {
    static const auto table = QVKeyTable<QVFavorItem>()
                                  .bind("watchHistory", &QVFavorItem::watchHistory)
                                  .bind("date", &QVFavorItem::date)
                                  .bind("favorId", &QVFavorItem::favorId)
                                  .bind("categoryId", &QVFavorItem::categoryId)
                                  .bind("categoryName", &QVFavorItem::categoryName)
                                  .bind("contentType", &QVFavorItem::contentType)
                                  .bind("title", &QVFavorItem::title)
                                  .bind("image", &QVFavorItem::image)
                                  .bind("url", &QVFavorItem::pageUrl)
                                  .bind("vid", &QVFavorItem::vid)
                                  .bind("aid", &QVFavorItem::aid);
    return table;
}

bool QVFavorItem::operator==(const QVFavorItem& other) const {
    // The list identity "favorId_kind" compared as text: the kind's raw value is one digit, so equal ids
    // are equal ids and kinds.
    return favorId == other.favorId && contentType == other.contentType;
}
