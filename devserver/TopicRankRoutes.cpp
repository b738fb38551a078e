#include "devserver/TopicRankRoutes.h"

#include "devserver/FixtureFile.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <regex>

namespace {

long topicNumberParam(const httplib::Request& req, const char* key, long fallback) {
    auto text = req.get_param_value(key);
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : fallback;
}

bool topicListReply(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                    std::string& body) {
    auto catalog = nlohmann::json::parse(
        readFixtureFile(fixturesDir / "tovik" / "topiclist" / "catalog.json").value_or(""), nullptr, false);
    if (!catalog.is_object() || !catalog["items"].is_array()) {
        return false;
    }
    const auto& topics = catalog["items"];
    long page = topicNumberParam(req, "start", 1);
    long size = topicNumberParam(req, "limit", 20);
    auto total = static_cast<long>(topics.size());
    auto pageItems = nlohmann::json::array();
    // Past the last page the list is empty; the bound checks keep huge numbers from overflowing.
    if (page - 1 <= total / size) {
        long begin = (page - 1) * size;
        long end = begin + std::min(size, total);
        for (long i = begin; i < end && i < total; ++i) {
            pageItems.push_back(topics[static_cast<std::size_t>(i)]);
        }
    }
    body = nlohmann::json{{"status", "200"}, {"totals", topics.size()}, {"items", std::move(pageItems)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    return true;
}

// The fixture of one topic or rank list by the value of `key`.
bool keyedFixtureReply(const std::filesystem::path& folder, const httplib::Request& req, const char* key,
                       std::string& body) {
    static const std::regex safeId("^[A-Za-z0-9_-]+$");
    auto id = req.get_param_value(key);
    if (!std::regex_match(id, safeId)) {
        return false;
    }
    auto fixture = readFixtureFile(folder / (id + ".json"));
    if (!fixture) {
        return false;
    }
    body = std::move(*fixture);
    return true;
}

}  // namespace

bool topicRankRouteReply(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                         std::string& body) {
    bool answered = false;
    if (req.path == "/tovik/topiclist") {
        answered = topicListReply(fixturesDir, req, body);
    } else if (req.path == "/tovik/topic") {
        answered = keyedFixtureReply(fixturesDir / "tovik" / "topic", req, "tid", body);
    } else if (req.path == "/tovik/rank") {
        answered = keyedFixtureReply(fixturesDir / "tovik" / "rank", req, "rid", body);
    }
    if (answered) {
        fillHostPlaceholder(body, req.get_header_value("Host"));
    }
    return answered;
}
