#include "App/API/Models/QVVideoModel.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVVideoModel>& QVVideoModel::keyTable() {
    static const auto table = QVKeyTable<QVVideoModel>()
                                  .bind("videoId", &QVVideoModel::videoId)
                                  .bind("title", &QVVideoModel::title)
                                  .bind("episoCount", &QVVideoModel::episoCount)
                                  .bind("episoIndex", &QVVideoModel::episoIndex)
                                  .bind("poster", &QVVideoModel::poster)
                                  .bind("aid", &QVVideoModel::aid);
    return table;
}

bool QVVideoModel::operator==(const QVVideoModel& other) const {
    return qvModelEqual(videoId, other.videoId) && qvModelEqual(title, other.title) &&
           qvModelEqual(episoCount, other.episoCount) && qvModelEqual(episoIndex, other.episoIndex) &&
           qvModelEqual(poster, other.poster) && qvModelEqual(aid, other.aid);
}
