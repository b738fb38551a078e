#include "App/API/Models/QVCommentContentRequest_Data.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVMapper.h"

const QVKeyTable<QVCommentContentRequest_Data>& QVCommentContentRequest_Data::keyTable() {
    static const auto table = QVKeyTable<QVCommentContentRequest_Data>()
                                  .bind("hotComments", &QVCommentContentRequest_Data::hotComments)
                                  .bind("comments", &QVCommentContentRequest_Data::comments)
                                  .bind("total", &QVCommentContentRequest_Data::total);
    return table;
}

std::string QVCommentContentRequest_Data::description() const {
    return QVMapper<QVCommentContentRequest_Data>::description(*this);
}

bool QVCommentContentRequest_Data::operator==(const QVCommentContentRequest_Data& other) const {
    return qvModelEqual(hotComments, other.hotComments) && qvModelEqual(comments, other.comments) &&
           qvModelEqual(total, other.total);
}
