#include "App/API/Models/QVRankRequest_Item_Ranks.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVRankRequest_Item_Ranks>& QVRankRequest_Item_Ranks::keyTable() {
    static const auto table = QVKeyTable<QVRankRequest_Item_Ranks>()
                                  .bind("title", &QVRankRequest_Item_Ranks::title)
                                  .bind("play_count", &QVRankRequest_Item_Ranks::play_count)
                                  .bind("rid", &QVRankRequest_Item_Ranks::rid)
                                  .bind("image", &QVRankRequest_Item_Ranks::poster)
                                  .bind("items", &QVRankRequest_Item_Ranks::items)
                                  .bind("label", &QVRankRequest_Item_Ranks::label);
    return table;
}

std::string QVRankRequest_Item_Ranks::description() const {
    return QVMapper<QVRankRequest_Item_Ranks>::description(*this);
}

bool QVRankRequest_Item_Ranks::operator==(const QVRankRequest_Item_Ranks& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(play_count, other.play_count) &&
           qvModelEqual(rid, other.rid) && qvModelEqual(poster, other.poster) &&
           qvModelEqual(items, other.items) && qvModelEqual(label, other.label);
}
