#include "App/API/Models/QVAlbumsVideoRequest_Item_Albums_Videos.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVAlbumsVideoRequest_Item_Albums_Videos>&
QVAlbumsVideoRequest_Item_Albums_Videos::keyTable() {
    static const auto table = QVKeyTable<QVAlbumsVideoRequest_Item_Albums_Videos>()
                                  .bind("title", &QVAlbumsVideoRequest_Item_Albums_Videos::title)
                                  .bind("episoIndex", &QVAlbumsVideoRequest_Item_Albums_Videos::episoIndex)
                                  .bind("global_vid", &QVAlbumsVideoRequest_Item_Albums_Videos::global_vid);
    return table;
}

std::string QVAlbumsVideoRequest_Item_Albums_Videos::description() const {
    return QVMapper<QVAlbumsVideoRequest_Item_Albums_Videos>::description(*this);
}

bool QVAlbumsVideoRequest_Item_Albums_Videos::operator==(
    const QVAlbumsVideoRequest_Item_Albums_Videos& other) const {
    return qvModelEqual(title, other.title) && qvModelEqual(episoIndex, other.episoIndex) &&
           qvModelEqual(global_vid, other.global_vid);
}
