#pragma once
// The devserver as the video CDN: "/cdn/<anything>.m3u8" answers the playlist of one media folder (made
// with ffmpeg by ./run or a test), whatever the level or mirror in the path, with its segments as absolute
// addresses under "/cdn/media/"; "/cdn/media/<file>" serves the folder's files. Text from a "&" on in the
// path (parameters appended to an address without a query) is not part of the name; the engine takes such
// an address for a scheduling request (asking "format=1"), which is answered with the playlist's location.
// Segments are served only to requests that carry the engine's signature, as the product's CDN does;
// others get 403. With a challenge secret set, a segment request must also carry the answer to the CDN's
// HTTP 401 challenge (`WWW-Authenticate: Basic realm="..."`), as the engine's link protection makes it;
// without one it is challenged. "/site/<anything>.m3u8" and "/site/media/<file>" are an outside site's own
// video server over the same media: its segments go to anyone. Without a folder the routes answer nothing and
// the paths stay unknown (404).

#include <filesystem>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The suffix of the engine signature, a setting the engine shares with the product's services.
inline constexpr const char* kEngineSignatureSuffix = "palvue-signature-0021";

// The folder holding "index.m3u8" and its segments, for every devserver of the process; empty: none.
void setCdnMediaFolder(const std::filesystem::path& folder);

// The realm the CDN challenges with, quotes included as the header carries it.
inline constexpr const char* kCdnChallengeRealm = "\"palvue-cdn\"";

// The secret the engine's link protection shares with the CDN: set, segments are served only to requests
// that answer the challenge; empty (the default): no challenge.
void setCdnChallengeSecret(const std::string& secret);

// The "Authorization" value that answers the CDN's challenge: "Basic " and the Base64 of
// "<MD5 of challenge|number|secret>:<challenge>-<number>".
bool answersCdnChallenge(const std::string& authorization, const std::string& secret);

// True when the request was a CDN route and the reply is filled in (its status only when it is not 200).
bool serveCdnRoute(const httplib::Request& req, httplib::Response& res, std::string& body,
                   std::string& contentType);
