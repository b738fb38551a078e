#include "App/API/Models/QVNetsStreamInfo.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVNetsStreamInfo>& QVNetsStreamInfo::keyTable() {
    static const auto table = QVKeyTable<QVNetsStreamInfo>()
                                  .bind("vwidth", &QVNetsStreamInfo::width)
                                  .bind("vheight", &QVNetsStreamInfo::height)
                                  .bind("gbr", &QVNetsStreamInfo::gbr)
                                  .bind("vtype", &QVNetsStreamInfo::vtype)
                                  .bind("definition", &QVNetsStreamInfo::definition)
                                  .bind("storePath", &QVNetsStreamInfo::storePath)
                                  .bind("main_url", &QVNetsStreamInfo::mainUrl)
                                  .bind("back_url_1", &QVNetsStreamInfo::backUrl1)
                                  .bind("back_url_2", &QVNetsStreamInfo::backUrl2)
                                  .bind("back_url_3", &QVNetsStreamInfo::backUrl3);
    return table;
}

bool QVNetsStreamInfo::operator==(const QVNetsStreamInfo& other) const {
    return qvModelEqual(width, other.width) && qvModelEqual(height, other.height) &&
           qvModelEqual(gbr, other.gbr) && qvModelEqual(vtype, other.vtype) &&
           qvModelEqual(definition, other.definition) && qvModelEqual(storePath, other.storePath) &&
           qvModelEqual(mainUrl, other.mainUrl) && qvModelEqual(backUrl1, other.backUrl1) &&
           qvModelEqual(backUrl2, other.backUrl2) && qvModelEqual(backUrl3, other.backUrl3);
}
