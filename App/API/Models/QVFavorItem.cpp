#include "App/API/Models/QVFavorItem.h"

#include "App/API/Models/QVModelEquality.h"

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
    return qvModelEqual(watchHistory, other.watchHistory) && qvModelEqual(date, other.date) &&
           qvModelEqual(favorId, other.favorId) && qvModelEqual(categoryId, other.categoryId) &&
           qvModelEqual(categoryName, other.categoryName) && qvModelEqual(contentType, other.contentType) &&
           qvModelEqual(title, other.title) && qvModelEqual(image, other.image) &&
           qvModelEqual(pageUrl, other.pageUrl) && qvModelEqual(vid, other.vid) &&
           qvModelEqual(aid, other.aid) && qvModelEqual(watchEpisode, other.watchEpisode) &&
           qvModelEqual(watchMinute, other.watchMinute) && qvModelEqual(watchSecond, other.watchSecond) &&
           qvModelEqual(source, other.source) && qvModelEqual(isFinished, other.isFinished) &&
           qvModelEqual(latestEpisodeTitle, other.latestEpisodeTitle) &&
           qvModelEqual(numEpisodes, other.numEpisodes) && qvModelEqual(seid, other.seid) &&
           qvModelEqual(bucket, other.bucket) && qvModelEqual(tid, other.tid) && qvModelEqual(rid, other.rid);
}
