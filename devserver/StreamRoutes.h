#pragma once
// The devserver's dynamic routes of play-address resolution: "/tovik/geturl" checks the request signature
// and answers the fixture of the source kind enciphered with the test reply key (the older form of the
// request, recognised by its "src" parameter, with the older test key), and "/dev/page/<name>" serves an
// outside page from the fixtures. Keys and salt are test values read from fixtures/geturl/secrets.json.

#include <filesystem>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// True when the request was one of these routes and the reply is filled in.
bool serveStreamRoute(const std::filesystem::path& fixturesDir, const httplib::Request& req,
                      httplib::Response& res, std::string& body, std::string& contentType);
