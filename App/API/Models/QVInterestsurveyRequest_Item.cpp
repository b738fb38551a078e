#include "App/API/Models/QVInterestsurveyRequest_Item.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVInterestsurveyRequest_Item>& QVInterestsurveyRequest_Item::keyTable() {
    static const auto table = QVKeyTable<QVInterestsurveyRequest_Item>()
                                  .bind("message", &QVInterestsurveyRequest_Item::message)
                                  .bind("status", &QVInterestsurveyRequest_Item::status)
                                  .bind("reid", &QVInterestsurveyRequest_Item::reid)
                                  .bind("bucket", &QVInterestsurveyRequest_Item::bucket)
                                  .bind("items", &QVInterestsurveyRequest_Item::items);
    return table;
}

bool QVInterestsurveyRequest_Item::operator==(const QVInterestsurveyRequest_Item& other) const {
    return qvModelEqual(message, other.message) && qvModelEqual(status, other.status) &&
           qvModelEqual(reid, other.reid) && qvModelEqual(bucket, other.bucket) &&
           qvModelEqual(items, other.items);
}
