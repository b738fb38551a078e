#include "App/API/Models/QVFeedbackGapInfo.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedbackGapInfo>& QVFeedbackGapInfo::keyTable() {
    static const auto table = QVKeyTable<QVFeedbackGapInfo>()
                                  .bind("gap_count", &QVFeedbackGapInfo::gap_count)
                                  .bind("gap_time", &QVFeedbackGapInfo::gap_time);
    return table;
}

bool QVFeedbackGapInfo::operator==(const QVFeedbackGapInfo& other) const {
    return qvModelEqual(gap_count, other.gap_count) && qvModelEqual(gap_time, other.gap_time);
}
