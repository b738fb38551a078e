#include "App/API/Models/QVDetailsRequest_Item_Item_Videos.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVDetailsRequest_Item_Item_Videos>& QVDetailsRequest_Item_Item_Videos::keyTable() {
    static const auto table = QVKeyTable<QVDetailsRequest_Item_Item_Videos>()
                                  .bind("order", &QVDetailsRequest_Item_Item_Videos::order)
                                  .bind("title", &QVDetailsRequest_Item_Item_Videos::title)
                                  .bind("gvid", &QVDetailsRequest_Item_Item_Videos::gvid)
                                  .bind("image", &QVDetailsRequest_Item_Item_Videos::image);
    return table;
}

std::string QVDetailsRequest_Item_Item_Videos::description() const {
    return QVMapper<QVDetailsRequest_Item_Item_Videos>::description(*this);
}

bool QVDetailsRequest_Item_Item_Videos::operator==(const QVDetailsRequest_Item_Item_Videos& other) const {
    return qvModelEqual(order, other.order) && qvModelEqual(title, other.title) &&
           qvModelEqual(gvid, other.gvid) && qvModelEqual(image, other.image);
}
