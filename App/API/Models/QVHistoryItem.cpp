#include "App/API/Models/QVHistoryItem.h"

#include "App/API/DateTransform.h"
#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVHistoryItem>& QVHistoryItem::keyTable() {
    static const auto table = QVKeyTable<QVHistoryItem>()
                                  .bind("image", &QVHistoryItem::image)
                                  .bind("title", &QVHistoryItem::title)
                                  .bind("episode_num", &QVHistoryItem::episodeNum)
                                  .bind("isFinish", &QVHistoryItem::isFinished)
                                  .bind("play_time", &QVHistoryItem::playTime)
                                  .bind("duration", &QVHistoryItem::duration)
                                  .bind("record_date", &QVHistoryItem::recordDate, DateTransform())
                                  .bind("content_type", &QVHistoryItem::contentType)
                                  .bind("id", &QVHistoryItem::id)
                                  .bind("play_episode", &QVHistoryItem::playEpisode)
                                  .bind("videos", &QVHistoryItem::videos)
                                  .bind("label", &QVHistoryItem::label)
                                  .bind("channelId", &QVHistoryItem::channelId)
                                  .bind("source", &QVHistoryItem::source)
                                  .bind("url", &QVHistoryItem::url);
    return table;
}

bool QVHistoryItem::operator==(const QVHistoryItem& other) const {
    return qvModelEqual(image, other.image) && qvModelEqual(title, other.title) &&
           qvModelEqual(episodeNum, other.episodeNum) && qvModelEqual(isFinished, other.isFinished) &&
           qvModelEqual(playTime, other.playTime) && qvModelEqual(duration, other.duration) &&
           qvModelEqual(recordDate, other.recordDate) && qvModelEqual(contentType, other.contentType) &&
           qvModelEqual(id, other.id) && qvModelEqual(playEpisode, other.playEpisode) &&
           qvModelEqual(videos, other.videos) && qvModelEqual(label, other.label) &&
           qvModelEqual(channelId, other.channelId) && qvModelEqual(source, other.source) &&
           qvModelEqual(url, other.url);
}
