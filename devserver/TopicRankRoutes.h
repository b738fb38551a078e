#pragma once
// The catalogue's topic and rank stand-in: "/tovik/topiclist?start=&limit=" pages through the topics of
// fixtures/tovik/topiclist/catalog.json (page "start" counted from 1, "limit" topics a page), and
// "/tovik/topic?tid=" and "/tovik/rank?rid=" answer from fixtures/tovik/topic/<tid>.json and
// fixtures/tovik/rank/<rid>.json. The rank list index is the plain fixture tovik/ranklist.json.

#include <filesystem>
#include <string>

namespace httplib {
struct Request;
}

// True when one of the routes answered; `body` then holds the reply.
bool topicRankRouteReply(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                         std::string& body);
