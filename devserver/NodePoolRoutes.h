#pragma once
// The services a channel's node pool asks: the GSLB "recommend" endpoint and the P2P selector's
// "query", which answers by the group id: "redirect..." groups are sent once to a second selector
// (this server under the path "/redirected"), "redirect-loop..." groups always, "failed..." groups
// get a failure, every other group the success fixture.

#include <filesystem>
#include <string>

namespace httplib {
struct Request;
}

// Fills status and body when the request is one of these services; false for any other path.
bool nodePoolReply(const httplib::Request& req, const std::filesystem::path& fixturesDir, int& status,
                   std::string& body);
