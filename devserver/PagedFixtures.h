#pragma once
// Catalogue replies that depend on the query: "/tovik/<name>?id=<id>" answers from
// fixtures/tovik/<name>/<id>-<page>.json, else <id>.json. The page is "pn" when given, else the page of
// episode "index" (counted from 1; pages of 60 for categories "cid" 1 and 3, else of 10).

#include <filesystem>
#include <string>

namespace httplib {
struct Request;
}

// True when such a fixture answered; `body` then holds it.
bool pagedFixtureReply(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                       std::string& body);
