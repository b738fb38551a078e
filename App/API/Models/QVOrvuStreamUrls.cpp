#include "App/API/Models/QVOrvuStreamUrls.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVOrvuStreamUrls>& QVOrvuStreamUrls::keyTable() {
    static const auto table = QVKeyTable<QVOrvuStreamUrls>()
                                  .bind("mainUrl", &QVOrvuStreamUrls::mainUrl)
                                  .bind("backUrl0", &QVOrvuStreamUrls::backUrl0)
                                  .bind("backUrl1", &QVOrvuStreamUrls::backUrl1)
                                  .bind("vtype", &QVOrvuStreamUrls::vtype);
    return table;
}

bool QVOrvuStreamUrls::operator==(const QVOrvuStreamUrls& other) const {
    return qvModelEqual(mainUrl, other.mainUrl) && qvModelEqual(backUrl0, other.backUrl0) &&
           qvModelEqual(backUrl1, other.backUrl1) && qvModelEqual(vtype, other.vtype);
}
