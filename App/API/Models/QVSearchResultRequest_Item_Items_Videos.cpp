#include "App/API/Models/QVSearchResultRequest_Item_Items_Videos.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSearchResultRequest_Item_Items_Videos>&
QVSearchResultRequest_Item_Items_Videos::keyTable() {
    static const auto table = QVKeyTable<QVSearchResultRequest_Item_Items_Videos>()
                                  .bind("gvid", &QVSearchResultRequest_Item_Items_Videos::gvid)
                                  .bind("title", &QVSearchResultRequest_Item_Items_Videos::title)
                                  .bind("url", &QVSearchResultRequest_Item_Items_Videos::url);
    return table;
}

std::string QVSearchResultRequest_Item_Items_Videos::description() const {
    return QVMapper<QVSearchResultRequest_Item_Items_Videos>::description(*this);
}

bool QVSearchResultRequest_Item_Items_Videos::operator==(
    const QVSearchResultRequest_Item_Items_Videos& other) const {
    return qvModelEqual(gvid, other.gvid) && qvModelEqual(title, other.title) && qvModelEqual(url, other.url);
}
