#include "Scenes/Share/QVShareReportModel.h"

#include "App/API/QVGetBaseRequest.h"

QVShareReportModel& QVShareReportModel::shared() {
    static QVShareReportModel model;
    return model;
}

void QVShareReportModel::report(const QVShareReportItem& item) {
    request_ = std::make_shared<QVGetBaseRequest>();
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    request_->urlHeader = (hosts ? hosts->feedback : std::string()) + "/tovik/addshare";
    QVParams parameters{{"vid", item.id},    {"type", item.type},     {"bucket", item.bucket},
                        {"seid", item.seid}, {"source", item.source}, {"rid", item.rid},
                        {"aid", item.aid},   {"tid", item.tid}};
    if (item.cid != 0) {
        parameters["cid"] = item.cid;
    }
    request_->dynamicParameters = std::move(parameters);
    request_->startRequest([](const std::any&, std::shared_ptr<Error>) {});
}
