#include "App/API/Models/QVOrvuStreamInfo.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVOrvuStreamInfo>& QVOrvuStreamInfo::keyTable() {
    static const auto table = QVKeyTable<QVOrvuStreamInfo>()
                                  .bind("source", &QVOrvuStreamInfo::source)
                                  .bind("mmsid", &QVOrvuStreamInfo::mmsid)
                                  .bind("url", &QVOrvuStreamInfo::url)
                                  .bind("imgprefix", &QVOrvuStreamInfo::imgprefix)
                                  .bind("infos", &QVOrvuStreamInfo::infos);
    return table;
}

bool QVOrvuStreamInfo::operator==(const QVOrvuStreamInfo& other) const {
    return qvModelEqual(source, other.source) && qvModelEqual(mmsid, other.mmsid) &&
           qvModelEqual(url, other.url) && qvModelEqual(imgprefix, other.imgprefix) &&
           qvModelEqual(infos, other.infos);
}
