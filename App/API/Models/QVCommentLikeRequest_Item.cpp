#include "App/API/Models/QVCommentLikeRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVCommentLikeRequest_Item>& QVCommentLikeRequest_Item::keyTable() {
    static const auto table =
        QVKeyTable<QVCommentLikeRequest_Item>().bind("code", &QVCommentLikeRequest_Item::code);
    return table;
}

std::string QVCommentLikeRequest_Item::description() const {
    return QVMapper<QVCommentLikeRequest_Item>::description(*this);
}

bool QVCommentLikeRequest_Item::operator==(const QVCommentLikeRequest_Item& other) const {
    return qvModelEqual(code, other.code);
}
