#include "App/API/Models/QVCommentContentRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVCommentContentRequest_Item>& QVCommentContentRequest_Item::keyTable() {
    static const auto table =
        QVKeyTable<QVCommentContentRequest_Item>().bind("data", &QVCommentContentRequest_Item::data);
    return table;
}

std::string QVCommentContentRequest_Item::description() const {
    return QVMapper<QVCommentContentRequest_Item>::description(*this);
}

bool QVCommentContentRequest_Item::operator==(const QVCommentContentRequest_Item& other) const {
    return qvModelEqual(data, other.data);
}
