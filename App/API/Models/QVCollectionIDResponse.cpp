#include "App/API/Models/QVCollectionIDResponse.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVCollectionIDResponse>& QVCollectionIDResponse::keyTable() {
    static const auto table = QVKeyTable<QVCollectionIDResponse>()
                                  .bind("status", &QVCollectionIDResponse::status)
                                  .bind("aids", &QVCollectionIDResponse::aidItems);
    return table;
}

bool QVCollectionIDResponse::operator==(const QVCollectionIDResponse& other) const {
    return qvModelEqual(status, other.status) && qvModelEqual(aidItems, other.aidItems);
}
