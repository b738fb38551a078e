#include "App/API/Models/QVRootMenuResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVRootMenuResponse>& QVRootMenuResponse::keyTable() {
    static const auto table = QVKeyTable<QVRootMenuResponse>()
                                  .bind("status", &QVRootMenuResponse::status)
                                  .bind("message", &QVRootMenuResponse::message)
                                  .bind("items", &QVRootMenuResponse::menuItems);
    return table;
}

bool QVRootMenuResponse::operator==(const QVRootMenuResponse& other) const {
    return status == other.status && message == other.message && qvModelEqual(menuItems, other.menuItems);
}
