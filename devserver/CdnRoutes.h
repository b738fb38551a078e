#pragma once
// The devserver as the video CDN: "/cdn/<anything>.m3u8" answers the playlist of one media folder (made
// with ffmpeg by ./run or a test), whatever the level or mirror in the path, with its segments as absolute
// addresses under "/cdn/media/"; "/cdn/media/<file>" serves the folder's files. Text from a "&" on in the
// path (parameters appended to an address without a query) is not part of the name; the engine takes such
// an address for a scheduling request (asking "format=1"), which is answered with the playlist's location.
// Segments are served only to requests that carry the engine's signature, as the product's CDN does;
// others get 403. "/site/<anything>.m3u8" and "/site/media/<file>" are an outside site's own video server
// over the same media: its segments go to anyone. Without a folder the routes answer nothing and the paths
// stay unknown (404).

#include <filesystem>
#include <string>

namespace httplib {
struct Request;
}  // namespace httplib

// The suffix of the engine signature, a setting the engine shares with the product's services.
inline constexpr const char* kEngineSignatureSuffix = "palvue-signature-0021";

// The folder holding "index.m3u8" and its segments, for every devserver of the process; empty: none.
void setCdnMediaFolder(const std::filesystem::path& folder);

// True when the request was a CDN route and the reply is filled in (`status` only when it is not 200).
bool serveCdnRoute(const httplib::Request& req, int& status, std::string& body, std::string& contentType);
