#pragma once
// Percent-encoding, query strings and the URL splitter, path normaliser and reference resolver that the
// local HTTP API, the HTTP client and the playlist code share. Texts are bytes; nothing is re-coded.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace core::common {

using QueryMap = std::map<std::string, std::string>;

// Every byte but ASCII letters and digits as "%XX" (upper-case hex).
std::string urlEncode(const std::string& text);
// Only bytes 0-32, 127, 128-255, "%", "&" and "=" as "%XX"; everything else is kept.
std::string escapeQueryValue(const std::string& text);
// "+" is a space and "%XX" a byte; a malformed or cut escape ends the decoding with what came before.
std::string urlDecode(const std::string& text);

// Adds the pairs of `text` to `map` (not cleared first; a later key replaces an earlier one). Values
// are not percent-decoded. Returns the number of pairs stored.
size_t parseQueryString(const std::string& text, QueryMap& map, char pairSeparator = '&',
                        char keyValueSeparator = '=', bool lowerCaseKeys = false, bool trimKeys = false,
                        bool trimValues = false);

// Splits a URL. Scheme, host, directory and path are reset and the port is 0 when the URL names none;
// the fragment is replaced only when the URL has one and decoded query pairs are added to `query`.
// With `keepQuery` the path keeps its query and fragment. A port outside 0..65535 fails: the host is
// then left empty and the port 0, so the URL cannot reach another server.
bool parseUrlFull(const std::string& url, std::string& scheme, std::string& host, uint16_t& port,
                  std::string& directory, std::string& path, std::string& fragment, QueryMap& query,
                  bool keepQuery);
inline bool parseUrlParts(const std::string& url, std::string& scheme, std::string& host, uint16_t& port,
                          std::string& directory, std::string& path, std::string& fragment, QueryMap& query,
                          bool keepQuery) {
    return parseUrlFull(url, scheme, host, port, directory, path, fragment, query, keepQuery);
}
// The same without fragment and query map.
bool parseUrl(const std::string& url, std::string& scheme, std::string& host, uint16_t& port,
              std::string& directory, std::string& path, bool keepQuery);

// Removes "/./", "//" and "/../" (with the segment before it) from the path part of `text`, in place,
// leaving any "scheme://host" and anything after "?" or "#" alone. Returns the number of changes.
size_t normalizeUrlPath(std::string& text);

// The absolute URL of `reference` seen from `base`; a reference holding "://" is returned as it is.
std::string resolveUrl(const std::string& reference, const std::string& base);

}  // namespace core::common
