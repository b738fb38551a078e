#include "App/API/Models/QVFavoriteListResponse_FavoriteItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFavoriteListResponse_FavoriteItem>& QVFavoriteListResponse_FavoriteItem::keyTable() {
    static const auto table = QVKeyTable<QVFavoriteListResponse_FavoriteItem>()
                                  .bind("id", &QVFavoriteListResponse_FavoriteItem::id)
                                  .bind("gvid", &QVFavoriteListResponse_FavoriteItem::vid)
                                  .bind("title", &QVFavoriteListResponse_FavoriteItem::title)
                                  .bind("episo_num", &QVFavoriteListResponse_FavoriteItem::episo_num)
                                  .bind("category_id", &QVFavoriteListResponse_FavoriteItem::category_id)
                                  .bind("category_name", &QVFavoriteListResponse_FavoriteItem::category_name)
                                  .bind("image", &QVFavoriteListResponse_FavoriteItem::image)
                                  .bind("content_type", &QVFavoriteListResponse_FavoriteItem::content_type)
                                  .bind("is_end", &QVFavoriteListResponse_FavoriteItem::is_end)
                                  .bind("episo_latest", &QVFavoriteListResponse_FavoriteItem::episo_latest)
                                  .bind("data_count", &QVFavoriteListResponse_FavoriteItem::data_count)
                                  .bind("create_time", &QVFavoriteListResponse_FavoriteItem::create_time)
                                  .bind("source", &QVFavoriteListResponse_FavoriteItem::source)
                                  .bind("url", &QVFavoriteListResponse_FavoriteItem::pageUrl);
    return table;
}

bool QVFavoriteListResponse_FavoriteItem::operator==(const QVFavoriteListResponse_FavoriteItem& other) const {
    return qvModelEqual(id, other.id) && qvModelEqual(vid, other.vid) && qvModelEqual(title, other.title) &&
           qvModelEqual(episo_num, other.episo_num) && qvModelEqual(category_id, other.category_id) &&
           qvModelEqual(category_name, other.category_name) && qvModelEqual(image, other.image) &&
           qvModelEqual(content_type, other.content_type) && qvModelEqual(is_end, other.is_end) &&
           qvModelEqual(episo_latest, other.episo_latest) && qvModelEqual(data_count, other.data_count) &&
           qvModelEqual(create_time, other.create_time) && qvModelEqual(source, other.source) &&
           qvModelEqual(pageUrl, other.pageUrl);
}
