/*
 * Builds a feedback request for a reported item and starts it without waiting. report copies the
 * item into the request's dynamic parameters, startReport merges them with the common ones and
 * sends the query, and the shared model keeps the last request.
 */
#include "Scenes/Share/QVShareReportModel.h"

#include "App/API/QVHTTPClient.h"
#include "Scenes/Share/QVShareReportRequest.h"

QVShareReportRequest::QVShareReportRequest() {
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    urlHeader = (hosts ? hosts->feedback : std::string()) + "/tovik/addshare";
}

QVTextParams QVShareReportRequest::reportParameters() const {
    auto query = parameters();
    // Written second, a report key replaces a common parameter of the same name.
    for (const auto& [key, value] : TovikAPI::stringifyParams(&dynamicParameters, false)) {
        query[key] = value;
    }
    return query;
}

void QVShareReportRequest::startReport() {
    // The client keeps the task until it ends; nothing here waits for it.
    request = sharedClient().request("GET", urlHeader.value_or(""), reportParameters(),
                                     QVHTTPClient::ParameterEncoding::URL, {}, requestTimeout(),
                                     [](const std::optional<std::string>&, auto, auto) {});
}

QVShareReportModel& QVShareReportModel::shared() {
    // Allocated and not deleted, so no destructor runs for it at exit.
    static auto* model = new QVShareReportModel();
    return *model;
}

void QVShareReportModel::report(const QVShareReportItem& item) {
    auto request = std::make_shared<QVShareReportRequest>();
    QVParams parameters{{"vid", item.id},        {"cid", item.cid},   {"type", item.type},
                        {"bucket", item.bucket}, {"seid", item.seid}, {"source", item.source},
                        {"rid", item.rid},       {"tid", item.tid},   {"aid", item.aid}};
    // A cid of 0 means none; the query then carries the other eight report keys.
    if (item.cid == 0) {
        parameters.erase("cid");
    }
    request->dynamicParameters = std::move(parameters);
    request->startReport();
    shareRequest = request;
}
