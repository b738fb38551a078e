#include "devserver/SearchRoutes.h"

#include "devserver/FixtureFile.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>

namespace {

constexpr std::size_t kSuggestionCount = 10;

long searchNumberParam(const httplib::Request& req, const char* key, long fallback) {
    auto text = req.get_param_value(key);
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : fallback;
}

// The title with the first occurrence of the keyword between the highlight marks.
std::string markedTitle(const std::string& title, std::size_t at, std::size_t length) {
    return title.substr(0, at) + "\x01" + title.substr(at, length) + "\x02" + title.substr(at + length);
}

}  // namespace

bool searchRouteReply(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                      std::string& body) {
    bool search = req.path == "/tovik/search";
    if (!search && req.path != "/tovik/suggest") {
        return false;
    }
    auto keyword = req.get_param_value(search ? "wd" : "q");
    auto fixture = readFixtureFile(fixturesDir / "tovik" / "search" / "catalog.json");
    auto catalog = nlohmann::json::parse(fixture.value_or(""), nullptr, false);
    auto matches = nlohmann::json::array();
    if (catalog.is_object() && catalog["items"].is_array() && !keyword.empty()) {
        for (auto item : catalog["items"]) {
            auto title = item.value("title", std::string());
            auto at = title.find(keyword);
            if (at == std::string::npos) {
                continue;
            }
            if (search) {
                item["title"] = markedTitle(title, at, keyword.size());
                matches.push_back(std::move(item));
            } else if (matches.size() < kSuggestionCount) {
                matches.push_back({{"title", markedTitle(title, at, keyword.size())}, {"keyword", title}});
            }
        }
    }
    nlohmann::json reply = {{"status", "200"}};
    if (search) {
        long page = searchNumberParam(req, "pn", 1);
        long size = searchNumberParam(req, "ps", 10);
        auto pageItems = nlohmann::json::array();
        for (long i = (page - 1) * size; i < page * size && i < static_cast<long>(matches.size()); ++i) {
            pageItems.push_back(matches[static_cast<std::size_t>(i)]);
        }
        reply["search_word"] = keyword;
        reply["reid"] = "search-r" + std::to_string(page);
        reply["bucket"] = 3;
        reply["illegal_flag"] = 0;
        reply["items"] = std::move(pageItems);
    } else {
        reply["message"] = "ok";
        reply["items"] = std::move(matches);
    }
    body = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    fillHostPlaceholder(body, req.get_header_value("Host"));
    return true;
}
