#include "App/API/Models/QVLiveItem.h"

#include "App/API/Models/QVModelEquality.h"

const QVKeyTable<QVLiveItem>& QVLiveItem::keyTable() {
    static const auto table = QVKeyTable<QVLiveItem>()
                                  .bind("id", &QVLiveItem::id)
                                  .bind("home", &QVLiveItem::home)
                                  .bind("status", &QVLiveItem::status)
                                  .bind("guestscore", &QVLiveItem::guestscore)
                                  .bind("beginTime", &QVLiveItem::beginTime)
                                  .bind("cid", &QVLiveItem::cid)
                                  .bind("guestImgUrl", &QVLiveItem::guestImgUrl)
                                  .bind("level2", &QVLiveItem::level2)
                                  .bind("title", &QVLiveItem::title)
                                  .bind("homescore", &QVLiveItem::homescore)
                                  .bind("level1", &QVLiveItem::level1)
                                  .bind("homeImgUrl", &QVLiveItem::homeImgUrl)
                                  .bind("poster", &QVLiveItem::poster)
                                  .bind("isVS", &QVLiveItem::isVS)
                                  .bind("guest", &QVLiveItem::guest)
                                  .bind("match", &QVLiveItem::match)
                                  .bind("selectId", &QVLiveItem::selectId)
                                  .bind("endTime", &QVLiveItem::endTime)
                                  .bind("typeName", &QVLiveItem::typeName)
                                  .bind("recordingId", &QVLiveItem::recordingId)
                                  .bind("channelName", &QVLiveItem::channelName)
                                  .bind("rec", &QVLiveItem::rec)
                                  .bind("channelId", &QVLiveItem::channelId)
                                  .bind("channelEname", &QVLiveItem::channelEname)
                                  .bind("programs", &QVLiveItem::programs)
                                  .bind("streams", &QVLiveItem::streams)
                                  .bind("icon", &QVLiveItem::icon);
    return table;
}

bool QVLiveItem::operator==(const QVLiveItem& other) const {
    return qvModelEqual(id, other.id) && qvModelEqual(home, other.home) &&
           qvModelEqual(status, other.status) && qvModelEqual(guestscore, other.guestscore) &&
           qvModelEqual(beginTime, other.beginTime) && qvModelEqual(cid, other.cid) &&
           qvModelEqual(guestImgUrl, other.guestImgUrl) && qvModelEqual(level2, other.level2) &&
           qvModelEqual(title, other.title) && qvModelEqual(homescore, other.homescore) &&
           qvModelEqual(level1, other.level1) && qvModelEqual(homeImgUrl, other.homeImgUrl) &&
           qvModelEqual(poster, other.poster) && qvModelEqual(isVS, other.isVS) &&
           qvModelEqual(guest, other.guest) && qvModelEqual(match, other.match) &&
           qvModelEqual(selectId, other.selectId) && qvModelEqual(endTime, other.endTime) &&
           qvModelEqual(typeName, other.typeName) && qvModelEqual(recordingId, other.recordingId) &&
           qvModelEqual(channelName, other.channelName) && qvModelEqual(rec, other.rec) &&
           qvModelEqual(channelId, other.channelId) && qvModelEqual(channelEname, other.channelEname) &&
           qvModelEqual(programs, other.programs) && qvModelEqual(streams, other.streams) &&
           qvModelEqual(icon, other.icon);
}
