#include "App/API/Models/FliterListResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<FliterListResponse>& FliterListResponse::keyTable() {
    static const auto table = QVKeyTable<FliterListResponse>()
                                  .bind("items", &FliterListResponse::items)
                                  .bind("status", &FliterListResponse::status);
    return table;
}

bool FliterListResponse::operator==(const FliterListResponse& other) const {
    return qvModelEqual(items, other.items) && status == other.status;
}
