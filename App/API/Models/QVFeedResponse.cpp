#include "App/API/Models/QVFeedResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVFeedResponse>& QVFeedResponse::keyTable() {
    static const auto table = QVKeyTable<QVFeedResponse>()
                                  .bind("message", &QVFeedResponse::message)
                                  .bind("status", &QVFeedResponse::status)
                                  .bind("reid", &QVFeedResponse::reid)
                                  .bind("bucket", &QVFeedResponse::bucket)
                                  .bind("items", &QVFeedResponse::items);
    return table;
}

bool QVFeedResponse::operator==(const QVFeedResponse& other) const {
    return qvModelEqual(message, other.message) && qvModelEqual(status, other.status) &&
           qvModelEqual(reid, other.reid) && qvModelEqual(bucket, other.bucket) &&
           qvModelEqual(items, other.items);
}
