#pragma once
// The devserver as the video CDN: "/cdn/<anything>.m3u8" answers the playlist of one media folder (made
// with ffmpeg by ./run or a test), whatever the level or mirror in the path, with its segments as absolute
// addresses under "/cdn/media/"; "/cdn/media/<file>" serves the folder's files. Text from a "&" on in the
// path (parameters appended to an address without a query) is not part of the name; the engine takes such
// an address for a scheduling request (asking "format=1"), which is answered with the playlist's location.
// Segments are served only to requests that carry the engine's signature, as the product's CDN does;
// others get 403. With a challenge secret set, a segment request must also carry the answer to an HTTP 401
// challenge of the CDN (`WWW-Authenticate: Basic realm="..."`), as the engine's link protection makes it;
// without one it is challenged. Each challenge names a fresh nonce and takes one answer, so an answer seen
// once opens nothing again. "/site/<anything>.m3u8" and "/site/media/<file>" are an outside site's own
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

// A new challenge: the realm, quotes included as the header carries it, "palvue-cdn-" and a nonce of 128
// random bits. The CDN remembers the most recent ones until an answer spends them.
std::string newCdnChallenge();

// The secret the engine's link protection shares with the CDN: set, segments are served only to requests
// that answer the challenge; empty (the default): no challenge.
void setCdnChallengeSecret(const std::string& secret);

// Whether the "Authorization" value is an answer made with the secret to a challenge of the CDN's form:
// "Basic " and the Base64 of "<MD5 of challenge|number|secret>:<challenge>-<number>".
bool answersCdnChallenge(const std::string& authorization, const std::string& secret);

// Whether the value answers, with the secret, a challenge the CDN gave that no answer has spent yet; an
// answer taken spends its challenge.
bool takeCdnChallengeAnswer(const std::string& authorization, const std::string& secret);

// True when the request was a CDN route and the reply is filled in (its status only when it is not 200).
bool serveCdnRoute(const httplib::Request& req, httplib::Response& res, std::string& body,
                   std::string& contentType);
