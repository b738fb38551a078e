#include "App/API/Models/QVAddCommentRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVAddCommentRequest_Item>& QVAddCommentRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVAddCommentRequest_Item>()
                                  .bind("code", &QVAddCommentRequest_Item::codeKey)
                                  .bind("cost", &QVAddCommentRequest_Item::costKey)
                                  .bind("msg", &QVAddCommentRequest_Item::msgKey)
                                  .bind("data", &QVAddCommentRequest_Item::dataKey);
    return table;
}

std::string QVAddCommentRequest_Item::description() const {
    return QVMapper<QVAddCommentRequest_Item>::description(*this);
}

bool QVAddCommentRequest_Item::operator==(const QVAddCommentRequest_Item& other) const {
    return qvModelEqual(codeKey, other.codeKey) && qvModelEqual(costKey, other.costKey) &&
           qvModelEqual(msgKey, other.msgKey) && qvModelEqual(dataKey, other.dataKey);
}
