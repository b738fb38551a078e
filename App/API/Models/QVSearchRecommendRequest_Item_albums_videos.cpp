#include "App/API/Models/QVSearchRecommendRequest_Item_albums_videos.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSearchRecommendRequest_Item_albums_videos>&
QVSearchRecommendRequest_Item_albums_videos::keyTable() {
    static const auto table =
        QVKeyTable<QVSearchRecommendRequest_Item_albums_videos>()
            .bind("global_vid", &QVSearchRecommendRequest_Item_albums_videos::global_vid)
            .bind("title", &QVSearchRecommendRequest_Item_albums_videos::title)
            .bind("episoIndex", &QVSearchRecommendRequest_Item_albums_videos::episoIndex)
            .bind("mid", &QVSearchRecommendRequest_Item_albums_videos::mid)
            .bind("vid", &QVSearchRecommendRequest_Item_albums_videos::vid);
    return table;
}

std::string QVSearchRecommendRequest_Item_albums_videos::description() const {
    return QVMapper<QVSearchRecommendRequest_Item_albums_videos>::description(*this);
}

bool QVSearchRecommendRequest_Item_albums_videos::operator==(
    const QVSearchRecommendRequest_Item_albums_videos& other) const {
    return qvModelEqual(global_vid, other.global_vid) && qvModelEqual(title, other.title) &&
           qvModelEqual(episoIndex, other.episoIndex) && qvModelEqual(mid, other.mid) &&
           qvModelEqual(vid, other.vid);
}
