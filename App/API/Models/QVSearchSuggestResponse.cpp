#include "App/API/Models/QVSearchSuggestResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVSearchSuggestResponse>& QVSearchSuggestResponse::keyTable() {
    static const auto table = QVKeyTable<QVSearchSuggestResponse>()
                                  .bind("status", &QVSearchSuggestResponse::status)
                                  .bind("message", &QVSearchSuggestResponse::message)
                                  .bind("items", &QVSearchSuggestResponse::items);
    return table;
}

bool QVSearchSuggestResponse::operator==(const QVSearchSuggestResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(message, other.message) &&
           qvModelEqual(items, other.items);
}
