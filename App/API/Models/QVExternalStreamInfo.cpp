#include "App/API/Models/QVExternalStreamInfo.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVExternalStreamInfo>& QVExternalStreamInfo::keyTable() {
    static const auto table = QVKeyTable<QVExternalStreamInfo>()
                                  .bind("url", &QVExternalStreamInfo::pageUrl)
                                  .bind("request_format", &QVExternalStreamInfo::requestFormat)
                                  .bind("api_list", &QVExternalStreamInfo::apiList)
                                  .bind("source", &QVExternalStreamInfo::source)
                                  .bind("rule", &QVExternalStreamInfo::rule)
                                  .bind("allowed_formats", &QVExternalStreamInfo::allowedFormats)
                                  .bind("stream_list", &QVExternalStreamInfo::streamList)
                                  .bind("header", &QVExternalStreamInfo::header)
                                  .bind("os_type", &QVExternalStreamInfo::osType)
                                  .bind("eid", &QVExternalStreamInfo::eid);
    return table;
}

bool QVExternalStreamInfo::operator==(const QVExternalStreamInfo& other) const {
    return qvModelEqual(pageUrl, other.pageUrl) && qvModelEqual(requestFormat, other.requestFormat) &&
           qvModelEqual(apiList, other.apiList) && qvModelEqual(source, other.source) &&
           qvModelEqual(rule, other.rule) && qvModelEqual(allowedFormats, other.allowedFormats) &&
           qvModelEqual(streamList, other.streamList) && qvModelEqual(header, other.header) &&
           qvModelEqual(osType, other.osType) && qvModelEqual(eid, other.eid);
}
