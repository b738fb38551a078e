#include "App/API/Models/QVVRNReportItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVVRNReportItem>& QVVRNReportItem::keyTable() {
    static const auto table = QVKeyTable<QVVRNReportItem>()
                                  .bind("errors", &QVVRNReportItem::errors)
                                  .bind("shouldReport", &QVVRNReportItem::shouldReport);
    return table;
}

bool QVVRNReportItem::operator==(const QVVRNReportItem& other) const {
    return qvModelEqual(errors, other.errors) && qvModelEqual(shouldReport, other.shouldReport);
}
