/*
 * Fills a play-record request from a record and sends it through one shared sender.
 */
#include "Scenes/History/QVAddPlayRecordModel.h"

#include <cstdint>

QVAddplayrecordRequest::QVAddplayrecordRequest() {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    // With no hosts loaded the header is the bare path.
    urlHeader = (hosts ? hosts->feedback : std::string()) + "/tovik/addplayrecord";
}

QVAddPlayRecordModel& QVAddPlayRecordModel::shared() {
    static QVAddPlayRecordModel model;
    return model;
}

void QVAddPlayRecordModel::send(const QVRecordItem& record) {
    auto request = std::make_shared<QVAddplayrecordRequest>();
    request->dynamicParameters = {
        {"id", record.id},         {"aid", record.aid},
        {"cid", record.cid},       {"playtime", static_cast<std::int64_t>(record.playTime)},
        {"bucket", record.bucket}, {"seid", record.seid},
        {"source", record.source}};
    request->startRequest([](const std::any&, std::shared_ptr<Error>) {});
    // Keeps the request owned after this call returns, until the next send replaces it.
    recordRequest = request;
}
