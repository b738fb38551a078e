#include "App/API/Models/JSParseStreamRequest.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<JSParseStreamRequest>& JSParseStreamRequest::keyTable() {
    static const auto table = QVKeyTable<JSParseStreamRequest>()
                                  .bind("apiContent", &JSParseStreamRequest::content)
                                  .bind("requestUrl", &JSParseStreamRequest::pageUrl)
                                  .bind("uStream", &JSParseStreamRequest::streamUrl)
                                  .bind("rule", &JSParseStreamRequest::rule);
    return table;
}

bool JSParseStreamRequest::operator==(const JSParseStreamRequest& other) const {
    return qvModelEqual(content, other.content) && qvModelEqual(pageUrl, other.pageUrl) &&
           qvModelEqual(streamUrl, other.streamUrl) && qvModelEqual(rule, other.rule);
}
