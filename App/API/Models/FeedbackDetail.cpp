#include "App/API/Models/FeedbackDetail.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<FeedbackDetail>& FeedbackDetail::keyTable() {
    static const auto table = QVKeyTable<FeedbackDetail>()
                                  .bind("feeds", &FeedbackDetail::feeds)
                                  .bind("total", &FeedbackDetail::total);
    return table;
}

bool FeedbackDetail::operator==(const FeedbackDetail& other) const {
    return qvModelEqual(feeds, other.feeds) && qvModelEqual(total, other.total);
}
