#include "App/API/Models/QVHistoryController1_RemoteHistoryItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVHistoryController1_RemoteHistoryItem>& QVHistoryController1_RemoteHistoryItem::keyTable() {
    static const auto table = QVKeyTable<QVHistoryController1_RemoteHistoryItem>()
                                  .bind("cid", &QVHistoryController1_RemoteHistoryItem::cid)
                                  .bind("aid", &QVHistoryController1_RemoteHistoryItem::albumId)
                                  .bind("vid", &QVHistoryController1_RemoteHistoryItem::videoId)
                                  .bind("playTime", &QVHistoryController1_RemoteHistoryItem::playTime)
                                  .bind("updateTime", &QVHistoryController1_RemoteHistoryItem::updateTime)
                                  .bind("source", &QVHistoryController1_RemoteHistoryItem::source)
                                  .bind("durationTime", &QVHistoryController1_RemoteHistoryItem::duration)
                                  .bind("action", &QVHistoryController1_RemoteHistoryItem::action);
    return table;
}

bool QVHistoryController1_RemoteHistoryItem::operator==(
    const QVHistoryController1_RemoteHistoryItem& other) const {
    return qvModelEqual(cid, other.cid) && qvModelEqual(albumId, other.albumId) &&
           qvModelEqual(videoId, other.videoId) && qvModelEqual(playTime, other.playTime) &&
           qvModelEqual(updateTime, other.updateTime) && qvModelEqual(source, other.source) &&
           qvModelEqual(duration, other.duration) && qvModelEqual(action, other.action);
}
