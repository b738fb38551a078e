#include "App/API/Models/QVSearchRecommendRequest_Item_albums.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSearchRecommendRequest_Item_albums>& QVSearchRecommendRequest_Item_albums::keyTable() {
    static const auto table = QVKeyTable<QVSearchRecommendRequest_Item_albums>()
                                  .bind("episoCount", &QVSearchRecommendRequest_Item_albums::episoCount)
                                  .bind("title", &QVSearchRecommendRequest_Item_albums::title)
                                  .bind("category", &QVSearchRecommendRequest_Item_albums::category)
                                  .bind("watchedNumber", &QVSearchRecommendRequest_Item_albums::watchedNumber)
                                  .bind("poster", &QVSearchRecommendRequest_Item_albums::poster)
                                  .bind("aid", &QVSearchRecommendRequest_Item_albums::aid)
                                  .bind("sub_title", &QVSearchRecommendRequest_Item_albums::sub_title)
                                  .bind("videos", &QVSearchRecommendRequest_Item_albums::videos);
    return table;
}

std::string QVSearchRecommendRequest_Item_albums::description() const {
    return QVMapper<QVSearchRecommendRequest_Item_albums>::description(*this);
}

bool QVSearchRecommendRequest_Item_albums::operator==(
    const QVSearchRecommendRequest_Item_albums& other) const {
    return qvModelEqual(episoCount, other.episoCount) && qvModelEqual(title, other.title) &&
           qvModelEqual(category, other.category) && qvModelEqual(watchedNumber, other.watchedNumber) &&
           qvModelEqual(poster, other.poster) && qvModelEqual(aid, other.aid) &&
           qvModelEqual(sub_title, other.sub_title) && qvModelEqual(videos, other.videos);
}
