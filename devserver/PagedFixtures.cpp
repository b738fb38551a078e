#include "devserver/PagedFixtures.h"

#include "devserver/FixtureFile.h"

#include <httplib.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace {

std::optional<long> decimalParam(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) {
        return std::nullopt;
    }
    auto text = req.get_param_value(key);
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool pagedFixtureReply(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                       std::string& body) {
    // Names and ids are letters, digits, "_" and "-" only, so they cannot leave the fixtures folder.
    static const std::regex tovik("^/tovik/([A-Za-z0-9_-]+)$");
    static const std::regex safeId("^[A-Za-z0-9_-]+$");
    std::smatch match;
    if (!std::regex_match(req.path, match, tovik) || !req.has_param("id")) {
        return false;
    }
    auto id = req.get_param_value("id");
    if (!std::regex_match(id, safeId)) {
        return false;
    }
    auto folder = fixturesDir / "tovik" / match[1].str();
    long page = 0;
    if (auto pn = decimalParam(req, "pn")) {
        page = *pn;
    } else if (auto index = decimalParam(req, "index"); index && *index >= 1) {
        auto cid = decimalParam(req, "cid");
        long size = cid && (*cid == 1 || *cid == 3) ? 60 : 10;
        page = (*index - 1) / size;
    }
    for (const auto& name : {id + "-" + std::to_string(page) + ".json", id + ".json"}) {
        if (auto fixture = readFixtureFile(folder / name)) {
            fillHostPlaceholder(*fixture, req.get_header_value("Host"));
            body = std::move(*fixture);
            return true;
        }
    }
    return false;
}
