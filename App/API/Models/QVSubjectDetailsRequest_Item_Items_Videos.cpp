#include "App/API/Models/QVSubjectDetailsRequest_Item_Items_Videos.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSubjectDetailsRequest_Item_Items_Videos>&
QVSubjectDetailsRequest_Item_Items_Videos::keyTable() {
    static const auto table = QVKeyTable<QVSubjectDetailsRequest_Item_Items_Videos>()
                                  .bind("title", &QVSubjectDetailsRequest_Item_Items_Videos::title)
                                  .bind("gvid", &QVSubjectDetailsRequest_Item_Items_Videos::gvid)
                                  .bind("url", &QVSubjectDetailsRequest_Item_Items_Videos::url);
    return table;
}

std::string QVSubjectDetailsRequest_Item_Items_Videos::description() const {
    return QVMapper<QVSubjectDetailsRequest_Item_Items_Videos>::description(*this);
}

bool QVSubjectDetailsRequest_Item_Items_Videos::operator==(
    const QVSubjectDetailsRequest_Item_Items_Videos& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(gvid, other.gvid) && qvModelEqual(url, other.url);
}
