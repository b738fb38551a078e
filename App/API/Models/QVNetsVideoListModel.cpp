#include "App/API/Models/QVNetsVideoListModel.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVNetsVideoListModel>& QVNetsVideoListModel::keyTable() {
    static const auto table = QVKeyTable<QVNetsVideoListModel>()
                                  .bind("default_play", &QVNetsVideoListModel::defaultPlay)
                                  .bind("media_id", &QVNetsVideoListModel::mediaId)
                                  .bind("user_id", &QVNetsVideoListModel::userId)
                                  .bind("video_id", &QVNetsVideoListModel::videoId)
                                  .bind("video_duration", &QVNetsVideoListModel::videoDuration)
                                  .bind("type", &QVNetsVideoListModel::type)
                                  .bind("video_1", &QVNetsVideoListModel::video1)
                                  .bind("video_2", &QVNetsVideoListModel::video2)
                                  .bind("video_3", &QVNetsVideoListModel::video3)
                                  .bind("video_4", &QVNetsVideoListModel::video4)
                                  .bind("video_5", &QVNetsVideoListModel::video5)
                                  .bind("video_6", &QVNetsVideoListModel::video6);
    return table;
}

bool QVNetsVideoListModel::operator==(const QVNetsVideoListModel& other) const {
    return qvModelEqual(defaultPlay, other.defaultPlay) && qvModelEqual(mediaId, other.mediaId) &&
           qvModelEqual(userId, other.userId) && qvModelEqual(videoId, other.videoId) &&
           qvModelEqual(videoDuration, other.videoDuration) && qvModelEqual(type, other.type) &&
           qvModelEqual(video1, other.video1) && qvModelEqual(video2, other.video2) &&
           qvModelEqual(video3, other.video3) && qvModelEqual(video4, other.video4) &&
           qvModelEqual(video5, other.video5) && qvModelEqual(video6, other.video6);
}
