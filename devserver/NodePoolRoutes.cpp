#include "devserver/NodePoolRoutes.h"

#include <httplib.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string nodePoolFixture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool groupStartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string redirectTo(const std::string& target) {
    return "{\"result\":\"redirect\",\"value\":{\"mselectorId\":\"" + target + "\"}}";
}

}  // namespace

bool nodePoolReply(const httplib::Request& req, const std::filesystem::path& fixturesDir, int& status,
                   std::string& body) {
    static const std::regex selector("^((/[A-Za-z0-9_-]+)*)/query$");
    std::smatch match;
    if (req.path == "/recommend") {
        status = 200;
        body = nodePoolFixture(fixturesDir / "gslb" / "recommend.json");
        return true;
    }
    if (!std::regex_match(req.path, match, selector)) {
        return false;
    }
    const std::string group = req.get_param_value("groupId");
    // The Host header names this server as the client reached it; a redirect keeps to it.
    const std::string host = req.get_header_value("Host");
    status = 200;
    if (groupStartsWith(group, "redirect-loop")) {
        body = redirectTo(host + "/loop");
    } else if (groupStartsWith(group, "redirect") && match[1].length() == 0) {
        body = redirectTo(host + "/redirected");
    } else if (groupStartsWith(group, "failed")) {
        body = "{\"result\":\"failed\"}";
    } else {
        body = nodePoolFixture(fixturesDir / "selector" / "success.json");
    }
    return true;
}
