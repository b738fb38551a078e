#pragma once
// The search service's stand-in: "/tovik/search?wd=&pn=&ps=" pages through the titles of
// fixtures/tovik/search/catalog.json that contain the keyword, and "/tovik/suggest?q=" offers up to ten of
// those titles as suggestions. Matched stretches are marked with U+0001 and U+0002 as the real service does.

#include <filesystem>
#include <string>

namespace httplib {
struct Request;
}

// True when the request was one of the two routes; `body` then holds the reply.
bool searchRouteReply(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                      std::string& body);
