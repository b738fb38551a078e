#include "App/API/Models/QVRankDetailsRequest_Item_Items_Videos.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVRankDetailsRequest_Item_Items_Videos>& QVRankDetailsRequest_Item_Items_Videos::keyTable() {
    static const auto table = QVKeyTable<QVRankDetailsRequest_Item_Items_Videos>()
                                  .bind("title", &QVRankDetailsRequest_Item_Items_Videos::title)
                                  .bind("gvid", &QVRankDetailsRequest_Item_Items_Videos::gvid)
                                  .bind("url", &QVRankDetailsRequest_Item_Items_Videos::url);
    return table;
}

std::string QVRankDetailsRequest_Item_Items_Videos::description() const {
    return QVMapper<QVRankDetailsRequest_Item_Items_Videos>::description(*this);
}

bool QVRankDetailsRequest_Item_Items_Videos::operator==(
    const QVRankDetailsRequest_Item_Items_Videos& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(gvid, other.gvid) && qvModelEqual(url, other.url);
}
