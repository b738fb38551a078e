#include "App/API/Models/QVAlbumsVideoRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVAlbumsVideoRequest_Item>& QVAlbumsVideoRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVAlbumsVideoRequest_Item>()
                                  .bind("status", &QVAlbumsVideoRequest_Item::status)
                                  .bind("message", &QVAlbumsVideoRequest_Item::message)
                                  .bind("reid", &QVAlbumsVideoRequest_Item::reid)
                                  .bind("bucket", &QVAlbumsVideoRequest_Item::bucket)
                                  .bind("albums", &QVAlbumsVideoRequest_Item::albums);
    return table;
}

std::string QVAlbumsVideoRequest_Item::description() const {
    return QVMapper<QVAlbumsVideoRequest_Item>::description(*this);
}

bool QVAlbumsVideoRequest_Item::operator==(const QVAlbumsVideoRequest_Item& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(message, other.message) &&
           qvModelEqual(reid, other.reid) && qvModelEqual(bucket, other.bucket) &&
           qvModelEqual(albums, other.albums);
}
