/*
 * Answers the live hall, channel list and stream endpoints from JSON fixtures. Each request reads
 * its fixture anew, fills the day and host placeholders in the text, and only then parses it. A
 * discarded JSON value stands for failure all the way through and becomes HTTP 404 at the end.
 */
#include "devserver/LiveRoutes.h"

#include "devserver/FixtureFile.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <ctime>

namespace {

// The day is taken in the server's local time zone.
std::string liveLocalDay(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

// Continues after each replacement, so `to` may contain `from` without looping; `from` must not be
// empty.
void liveReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The fixture with its placeholders filled, parsed; a discarded value when it is missing or not JSON.
nlohmann::json liveFixture(const std::filesystem::path& file, const httplib::Request& req) {
    // A missing file and bad JSON end in the same discarded value, so callers need one check.
    auto text = readFixtureFile(file);
    if (!text) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    std::time_t now = std::time(nullptr);
    liveReplaceAll(*text, "{{today}}", liveLocalDay(now));
    liveReplaceAll(*text, "{{tomorrow}}", liveLocalDay(now + 86400));
    fillHostPlaceholder(*text, req.get_header_value("Host"));
    return nlohmann::json::parse(*text, nullptr, false);
}

// The "yyyyMMdd" days around `date`, or the month alone; empty for a date of another form.
nlohmann::json livePageTitles(const std::string& date) {
    auto titles = nlohmann::json::array();
    bool digits = !date.empty() && date.find_first_not_of("0123456789") == std::string::npos;
    if (digits && date.size() == 6) {
        titles.push_back(date);
    } else if (digits && date.size() == 8) {
        // Counted from noon UTC, with timegm and gmtime_r, so that steps of 86400 seconds land on
        // neighbouring days whatever the local clock does. Month and year ends carry over: the
        // first of March in a leap year yields the days ending 0229, 0301 and 0302.
        std::tm tm{};
        tm.tm_year = std::stoi(date.substr(0, 4)) - 1900;
        tm.tm_mon = std::stoi(date.substr(4, 2)) - 1;
        tm.tm_mday = std::stoi(date.substr(6, 2));
        tm.tm_hour = 12;
        std::time_t noon = timegm(&tm);
        for (std::time_t day : {noon - 86400, noon, noon + 86400}) {
            std::tm parts{};
            gmtime_r(&day, &parts);
            char text[16];
            std::strftime(text, sizeof text, "%Y%m%d", &parts);
            titles.push_back(text);
        }
    }
    return titles;
}

}  // namespace

bool liveRouteReply(const std::filesystem::path& fixturesDir, const httplib::Request& req, int& status,
                    std::string& body) {
    auto dir = fixturesDir / "tovik" / "live";
    nlohmann::json reply(nlohmann::json::value_t::discarded);
    if (req.path == "/tovik/livehall") {
        reply = liveFixture(dir / "hall.json", req);
    } else if (req.path == "/tovik/livechannellist") {
        auto cid = req.get_param_value("cid");
        // Must come before the range test below, which would also accept "4" and look for a list
        // file instead.
        if (cid == "4") {
            reply = liveFixture(dir / "channels.json", req);
        } else if (cid.size() == 1 && cid[0] >= '1' && cid[0] <= '5') {
            reply = liveFixture(dir / ("list-" + cid + ".json"), req);
            // Setting a key on a discarded value would throw, and that value has to reach the 404
            // branch unchanged.
            if (reply.is_object()) {
                reply["page_titles"] = livePageTitles(req.get_param_value("date"));
            }
        } else {
            // An absent or unknown "cid" still gets HTTP 200; the "404" is only in the body,
            // beside an empty "rows".
            reply = {{"status", "404"}, {"rows", nlohmann::json::array()}};
        }
    } else if (req.path == "/tovik/livestream") {
        auto all = liveFixture(dir / "streams.json", req);
        if (all.is_object()) {
            auto channel = req.get_param_value("channelId");
            // A channel without rows of its own gets those under "default", or an empty array when
            // the fixture has none.
            auto rows = all.contains(channel) ? all[channel] : all.value("default", nlohmann::json::array());
            reply = {{"status", "200"}, {"rows", rows}};
        }
    } else {
        return false;
    }
    if (reply.is_discarded()) {
        status = 404;
        body = R"({"status":"404"})";
        return true;
    }
    status = 200;
    body = reply.dump();
    return true;
}
