#include "App/API/Models/BaseMsg.h"

#include "App/API/Models/QVModelEquality.h"
#include "App/API/QVDateTransform.h"

const QVKeyTable<BaseMsg>& BaseMsg::keyTable() {
    static const auto table = QVKeyTable<BaseMsg>()
                                  .bind("type", &BaseMsg::type)
                                  .bind("contentType", &BaseMsg::contentType)
                                  .bind("title", &BaseMsg::title)
                                  .bind("content", &BaseMsg::content)
                                  .bind("desc", &BaseMsg::desc)
                                  .bind("time", &BaseMsg::time, QVDateTransform())
                                  .bind("headurl", &BaseMsg::headurl)
                                  .bind("source", &BaseMsg::source)
                                  .bind("vid", &BaseMsg::vid)
                                  .bind("contentSeconds", &BaseMsg::contentSeconds)
                                  .bind("descSeconds", &BaseMsg::descSeconds)
                                  .bind("id", &BaseMsg::aid)
                                  .bind("category_id", &BaseMsg::category_id)
                                  .bind("content_type", &BaseMsg::content_type)
                                  .bind("video_title", &BaseMsg::video_title);
    return table;
}

bool BaseMsg::operator==(const BaseMsg& other) const {
    return qvModelEqual(type, other.type) && qvModelEqual(contentType, other.contentType) &&
           qvModelEqual(title, other.title) && qvModelEqual(content, other.content) &&
           qvModelEqual(desc, other.desc) && qvModelEqual(time, other.time) &&
           qvModelEqual(headurl, other.headurl) && qvModelEqual(source, other.source) &&
           qvModelEqual(vid, other.vid) && qvModelEqual(contentSeconds, other.contentSeconds) &&
           qvModelEqual(descSeconds, other.descSeconds) && qvModelEqual(aid, other.aid) &&
           qvModelEqual(category_id, other.category_id) && qvModelEqual(content_type, other.content_type) &&
           qvModelEqual(video_title, other.video_title) && qvModelEqual(url, other.url) &&
           qvModelEqual(sorted, other.sorted) && qvModelEqual(id, other.id);
}
