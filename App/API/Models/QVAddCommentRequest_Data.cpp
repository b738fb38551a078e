#include "App/API/Models/QVAddCommentRequest_Data.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVAddCommentRequest_Data>& QVAddCommentRequest_Data::keyTable() {
    static const auto table = QVKeyTable<QVAddCommentRequest_Data>();
    return table;
}

std::string QVAddCommentRequest_Data::description() const {
    return QVMapper<QVAddCommentRequest_Data>::description(*this);
}

bool QVAddCommentRequest_Data::operator==(const QVAddCommentRequest_Data&) const {
    return true;
}
