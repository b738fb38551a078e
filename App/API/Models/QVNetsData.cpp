#include "App/API/Models/QVNetsData.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVNetsData>& QVNetsData::keyTable() {
    static const auto table = QVKeyTable<QVNetsData>()
                                  .bind("source", &QVNetsData::source)
                                  .bind("video_list", &QVNetsData::videoListModel);
    return table;
}

bool QVNetsData::operator==(const QVNetsData& other) const {
    return qvModelEqual(source, other.source) && qvModelEqual(videoListModel, other.videoListModel);
}
