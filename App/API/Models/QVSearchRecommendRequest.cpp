#include "App/API/Models/QVSearchRecommendRequest.h"

#include "App/API/QVSettings.h"

const QVKeyTable<QVSearchRecommendRequest>& QVSearchRecommendRequest::keyTable() {
    static const auto table = QVKeyTable<QVSearchRecommendRequest>()
                                  .bind("cid", &QVSearchRecommendRequest::cid)
                                  .bind("area", &QVSearchRecommendRequest::area)
                                  .bind("lc", &QVSearchRecommendRequest::lc)
                                  .bind("p", &QVSearchRecommendRequest::p)
                                  .bind("pl1", &QVSearchRecommendRequest::pl1)
                                  .bind("pl2", &QVSearchRecommendRequest::pl2);
    return table;
}

std::string QVSearchRecommendRequest::defaultLc() {
    return QVSettings::value(kLcSetting).value_or("");
}

bool QVSearchRecommendRequest::operator==(const QVSearchRecommendRequest& other) const {
    return cid == other.cid && area == other.area && lc == other.lc && p == other.p && pl1 == other.pl1 &&
           pl2 == other.pl2 && urlHead == other.urlHead;
}
