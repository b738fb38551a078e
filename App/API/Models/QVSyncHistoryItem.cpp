#include "App/API/Models/QVSyncHistoryItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVSyncHistoryItem>& QVSyncHistoryItem::keyTable() {
    static const auto table = QVKeyTable<QVSyncHistoryItem>()
                                  .bind("timestamp", &QVSyncHistoryItem::timestamp)
                                  .bind("id", &QVSyncHistoryItem::id)
                                  .bind("content_type", &QVSyncHistoryItem::contentType)
                                  .bind("title", &QVSyncHistoryItem::title)
                                  .bind("source", &QVSyncHistoryItem::source)
                                  .bind("category_name", &QVSyncHistoryItem::label)
                                  .bind("category_id", &QVSyncHistoryItem::channelId)
                                  .bind("play_time", &QVSyncHistoryItem::playTime)
                                  .bind("duration", &QVSyncHistoryItem::duration)
                                  .bind("gvid", &QVSyncHistoryItem::vid)
                                  .bind("image", &QVSyncHistoryItem::image)
                                  .bind("is_end", &QVSyncHistoryItem::isFinish)
                                  .bind("episo_latest", &QVSyncHistoryItem::episoNum)
                                  .bind("url", &QVSyncHistoryItem::url);
    return table;
}

bool QVSyncHistoryItem::operator==(const QVSyncHistoryItem& other) const {
    return qvModelEqual(timestamp, other.timestamp) && qvModelEqual(id, other.id) &&
           qvModelEqual(contentType, other.contentType) && qvModelEqual(title, other.title) &&
           qvModelEqual(source, other.source) && qvModelEqual(label, other.label) &&
           qvModelEqual(channelId, other.channelId) && qvModelEqual(playTime, other.playTime) &&
           qvModelEqual(duration, other.duration) && qvModelEqual(vid, other.vid) &&
           qvModelEqual(image, other.image) && qvModelEqual(isFinish, other.isFinish) &&
           qvModelEqual(episoNum, other.episoNum) && qvModelEqual(url, other.url);
}
