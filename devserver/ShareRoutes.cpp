#include "devserver/ShareRoutes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kReportKeys[] = {"vid", "type", "bucket", "seid", "source", "rid", "tid", "aid"};
// A long session must not grow the kept reports without end.
constexpr std::size_t kKeptReports = 200;

bool isDecimal(const std::string& text) {
    std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > start && std::all_of(text.begin() + static_cast<long>(start), text.end(),
                                              [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string shareReply(const std::string& code) {
    return nlohmann::json{{"code", code}, {"cost", 1}, {"data", nlohmann::json::object()}}.dump();
}

}  // namespace

bool ShareRoutes::reply(const httplib::Request& req, int& status, std::string& body) {
    if (req.path == "/dev/shares") {
        std::lock_guard<std::mutex> lock(mutex_);
        status = 200;
        body = nlohmann::json(reports_).dump();
        return true;
    }
    if (req.path != "/tovik/addshare") {
        return false;
    }
    nlohmann::json report = nlohmann::json::object();
    for (const char* key : kReportKeys) {
        if (!req.has_param(key)) {
            status = 400;
            body = shareReply(std::string("missing ") + key);
            return true;
        }
        report[key] = req.get_param_value(key);
    }
    if (!isDecimal(report["type"].get<std::string>())) {
        status = 400;
        body = shareReply("type is not a number");
        return true;
    }
    if (req.has_param("cid")) {
        auto cid = req.get_param_value("cid");
        if (!isDecimal(cid) || cid == "0") {
            status = 400;
            body = shareReply("cid 0 or not a number");
            return true;
        }
        report["cid"] = cid;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(std::move(report));
    if (reports_.size() > kKeptReports) {
        reports_.erase(reports_.begin());
    }
    status = 200;
    body = shareReply("0");
    return true;
}
