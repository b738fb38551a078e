#include "App/API/Models/QVSearchRecommendRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVSearchRecommendRequest_Item>& QVSearchRecommendRequest_Item::keyTable() {
    static const auto table =
        QVKeyTable<QVSearchRecommendRequest_Item>().bind("albums", &QVSearchRecommendRequest_Item::albums);
    return table;
}

std::string QVSearchRecommendRequest_Item::description() const {
    return QVMapper<QVSearchRecommendRequest_Item>::description(*this);
}

bool QVSearchRecommendRequest_Item::operator==(const QVSearchRecommendRequest_Item& other) const {
    return qvModelEqual(albums, other.albums);
}
