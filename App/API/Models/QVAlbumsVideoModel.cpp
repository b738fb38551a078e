#include "App/API/Models/QVAlbumsVideoModel.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVAlbumsVideoModel>& QVAlbumsVideoModel::keyTable() {
    static const auto table = QVKeyTable<QVAlbumsVideoModel>()
                                  .bind("type", &QVAlbumsVideoModel::type)
                                  .bind("albumsId", &QVAlbumsVideoModel::albumsId)
                                  .bind("poster", &QVAlbumsVideoModel::poster)
                                  .bind("category", &QVAlbumsVideoModel::category)
                                  .bind("title", &QVAlbumsVideoModel::title)
                                  .bind("subtitle", &QVAlbumsVideoModel::subtitle)
                                  .bind("watchedNumber", &QVAlbumsVideoModel::watchedNumber)
                                  .bind("videos", &QVAlbumsVideoModel::videos)
                                  .bind("episoCount", &QVAlbumsVideoModel::episoCount)
                                  .bind("publisher", &QVAlbumsVideoModel::publisher)
                                  .bind("isFinished", &QVAlbumsVideoModel::isFinished)
                                  .bind("posterType", &QVAlbumsVideoModel::posterType)
                                  .bind("directoryName", &QVAlbumsVideoModel::directoryName)
                                  .bind("starringName", &QVAlbumsVideoModel::starringName)
                                  .bind("synopsis", &QVAlbumsVideoModel::synopsis)
                                  .bind("key", &QVAlbumsVideoModel::key);
    return table;
}

bool QVAlbumsVideoModel::operator==(const QVAlbumsVideoModel& other) const {
    return qvModelEqual(type, other.type) && qvModelEqual(albumsId, other.albumsId) &&
           qvModelEqual(poster, other.poster) && qvModelEqual(category, other.category) &&
           qvModelEqual(title, other.title) && qvModelEqual(subtitle, other.subtitle) &&
           qvModelEqual(watchedNumber, other.watchedNumber) && qvModelEqual(videos, other.videos) &&
           qvModelEqual(episoCount, other.episoCount) && qvModelEqual(publisher, other.publisher) &&
           qvModelEqual(isFinished, other.isFinished) && qvModelEqual(posterType, other.posterType) &&
           qvModelEqual(directoryName, other.directoryName) &&
           qvModelEqual(starringName, other.starringName) && qvModelEqual(synopsis, other.synopsis) &&
           qvModelEqual(key, other.key) && qvModelEqual(rating, other.rating) &&
           qvModelEqual(playStatus, other.playStatus) &&
           qvModelEqual(subCategoryName, other.subCategoryName) && qvModelEqual(actorName, other.actorName) &&
           qvModelEqual(releaseDate, other.releaseDate) && qvModelEqual(areaName, other.areaName) &&
           qvModelEqual(currentVid, other.currentVid);
}
