#include "engine/front/entrance/Tools.h"

#include "engine/transport/http/HttpConnection.h"

namespace tools::collector {

SupportSession::SupportSession(boost::asio::io_context&, core::tarnel::Enviroment&, SupportCallback*) {}

void SupportSession::open(const std::shared_ptr<core::tarnel::HttpConnection>& request,
                          const json::Value& params) {
    contact_ = params.get("contact", json::Value("")).asString();
    remarks_ = params.get("remarks", json::Value("")).asString();
    // No console end is reachable, so the session does not come up; the caller learns its state.
    opened_ = false;
    json::Value out(json::objectValue);
    state(out);
    if (request)
        request->sendResponse(200, "OK", "application/json; charset=utf-8", out.toFastString());
}

void SupportSession::close(bool) {
    opened_ = false;
}

void SupportSession::state(json::Value& out) const {
    out["opened"] = json::Value(opened_);
    out["contact"] = json::Value(contact_);
    out["remarks"] = json::Value(remarks_);
}

}  // namespace tools::collector

namespace tools::speedtest {

SpeedTest::SpeedTest(boost::asio::io_context&) {}

bool SpeedTest::start(int, int, int, int) {
    stop();
    // Without a node list there is nothing to measure.
    return false;
}

std::string SpeedTest::result(const std::string& format) const {
    if (format == "json")
        return "{\"running\":false,\"nodes\":[]}";
    return "<?xml version=\"1.0\"?>\r\n<speedtest running=\"false\"></speedtest>";
}

bool SpeedTest::stop() {
    bool was = running_;
    running_ = false;
    return was;
}

}  // namespace tools::speedtest
