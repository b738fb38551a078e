#include "App/API/Models/QVLiveListResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVLiveListResponse>& QVLiveListResponse::keyTable() {
    static const auto table = QVKeyTable<QVLiveListResponse>()
                                  .bind("page_titles", &QVLiveListResponse::page_titles)
                                  .bind("status", &QVLiveListResponse::status)
                                  .bind("rows", &QVLiveListResponse::rows);
    return table;
}

bool QVLiveListResponse::operator==(const QVLiveListResponse& other) const {
    return qvModelEqual(page_titles, other.page_titles) && qvModelEqual(status, other.status) &&
           qvModelEqual(rows, other.rows);
}
