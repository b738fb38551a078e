#include "App/API/Models/QVAlbumsVideoRequest_Item_Albums.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVAlbumsVideoRequest_Item_Albums>& QVAlbumsVideoRequest_Item_Albums::keyTable() {
    static const auto table = QVKeyTable<QVAlbumsVideoRequest_Item_Albums>()
                                  .bind("episoCount", &QVAlbumsVideoRequest_Item_Albums::episoCount)
                                  .bind("title", &QVAlbumsVideoRequest_Item_Albums::title)
                                  .bind("watchedNumber", &QVAlbumsVideoRequest_Item_Albums::watchedNumber)
                                  .bind("sub_title", &QVAlbumsVideoRequest_Item_Albums::subtitle)
                                  .bind("poster", &QVAlbumsVideoRequest_Item_Albums::poster)
                                  .bind("global_aid", &QVAlbumsVideoRequest_Item_Albums::global_aid)
                                  .bind("type", &QVAlbumsVideoRequest_Item_Albums::type)
                                  .bind("category", &QVAlbumsVideoRequest_Item_Albums::category)
                                  .bind("posterType", &QVAlbumsVideoRequest_Item_Albums::posterType)
                                  .bind("videos", &QVAlbumsVideoRequest_Item_Albums::videos)
                                  .bind("key", &QVAlbumsVideoRequest_Item_Albums::key);
    return table;
}

std::string QVAlbumsVideoRequest_Item_Albums::description() const {
    return QVMapper<QVAlbumsVideoRequest_Item_Albums>::description(*this);
}

bool QVAlbumsVideoRequest_Item_Albums::operator==(const QVAlbumsVideoRequest_Item_Albums& other) const {
    return qvModelEqual(episoCount, other.episoCount) && qvModelEqual(title, other.title) &&
           qvModelEqual(watchedNumber, other.watchedNumber) && qvModelEqual(subtitle, other.subtitle) &&
           qvModelEqual(poster, other.poster) && qvModelEqual(global_aid, other.global_aid) &&
           qvModelEqual(type, other.type) && qvModelEqual(category, other.category) &&
           qvModelEqual(posterType, other.posterType) && qvModelEqual(videos, other.videos) &&
           qvModelEqual(key, other.key);
}
