#include "App/API/Models/QVHistoryListResponse_HistoryItem1.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVDateTransform.h"

const QVKeyTable<QVHistoryListResponse_HistoryItem1>& QVHistoryListResponse_HistoryItem1::keyTable() {
    static const auto table =
        QVKeyTable<QVHistoryListResponse_HistoryItem1>()
            .bind("timestamp", &QVHistoryListResponse_HistoryItem1::timestamp, QVDateTransform())
            .bind("id", &QVHistoryListResponse_HistoryItem1::id)
            .bind("content_type", &QVHistoryListResponse_HistoryItem1::contentType)
            .bind("title", &QVHistoryListResponse_HistoryItem1::title)
            .bind("source", &QVHistoryListResponse_HistoryItem1::source)
            .bind("category_name", &QVHistoryListResponse_HistoryItem1::label)
            .bind("category_id", &QVHistoryListResponse_HistoryItem1::channelId)
            .bind("play_time", &QVHistoryListResponse_HistoryItem1::playTime)
            .bind("duration", &QVHistoryListResponse_HistoryItem1::duration)
            .bind("gvid", &QVHistoryListResponse_HistoryItem1::vid)
            .bind("image", &QVHistoryListResponse_HistoryItem1::image)
            .bind("is_end", &QVHistoryListResponse_HistoryItem1::isFinish)
            .bind("episo_latest", &QVHistoryListResponse_HistoryItem1::episoNum)
            .bind("url", &QVHistoryListResponse_HistoryItem1::url);
    return table;
}

bool QVHistoryListResponse_HistoryItem1::operator==(const QVHistoryListResponse_HistoryItem1& other) const {
    return qvModelEqual(timestamp, other.timestamp) && qvModelEqual(id, other.id) &&
           qvModelEqual(contentType, other.contentType) && qvModelEqual(title, other.title) &&
           qvModelEqual(source, other.source) && qvModelEqual(label, other.label) &&
           qvModelEqual(channelId, other.channelId) && qvModelEqual(playTime, other.playTime) &&
           qvModelEqual(duration, other.duration) && qvModelEqual(vid, other.vid) &&
           qvModelEqual(image, other.image) && qvModelEqual(isFinish, other.isFinish) &&
           qvModelEqual(episoNum, other.episoNum) && qvModelEqual(url, other.url);
}
