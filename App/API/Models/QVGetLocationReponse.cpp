#include "App/API/Models/QVGetLocationReponse.h"

#include "App/API/QVIntegerTextTransform.h"

const QVKeyTable<QVGetLocationReponse>& QVGetLocationReponse::keyTable() {
    static const auto table = QVKeyTable<QVGetLocationReponse>()
                                  .bind("status", &QVGetLocationReponse::status, QVIntegerTextTransform())
                                  .bind("msg", &QVGetLocationReponse::msg)
                                  .bind("city", &QVGetLocationReponse::city);
    return table;
}

bool QVGetLocationReponse::operator==(const QVGetLocationReponse& other) const {
    return status == other.status && msg == other.msg && city == other.city;
}
