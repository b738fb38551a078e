/*
 * Escapes and unescapes URL texts, splits URLs and query strings into parts, tidies paths and
 * resolves references against a base URL. parseUrlFull does the main work: it separates scheme,
 * host, port and path, hands the query to parseQueryString, decodes the pairs and normalizes the
 * paths. resolveUrl builds on it through parseUrl and puts the pieces together again. Host and
 * path are returned as written, without percent-decoding; only query keys and values are decoded.
 * No state is kept between calls.
 */
#include "engine/front/common/UrlCodec.h"

#include <list>

#include "engine/front/common/Text.h"

namespace core::common {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Splits the byte into its two hexadecimal digits: '/' is 47, or 2 * 16 + 15, and becomes "%2F".
void appendEscape(std::string& out, unsigned char byte) {
    out.push_back('%');
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 15]);
}

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the touchable part of a text ends: the first "?" or "#".
size_t pathLimit(const std::string& text) {
    size_t query = text.find('?');
    size_t fragment = text.find('#');
    // npos is the largest size_t, so a missing mark loses the comparison; with both missing the
    // result is npos, which callers must handle.
    return query < fragment ? query : fragment;
}

}  // namespace

// Escapes everything but ASCII letters and digits, including '/', '-' and '.', so it suits a
// single component and not a whole URL. Three output bytes per input byte is the worst case
// reserved.
std::string urlEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (isAsciiAlnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            appendEscape(out, c);
        }
    }
    return out;
}

std::string escapeQueryValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Covers controls and space, DEL and non-ASCII bytes, and the characters that structure a
        // query. '%' must be among them: a literal "%41" in a value would otherwise decode to "A".
        // Characters such as '/' and ':' stay readable.
        if (c <= 32 || c >= 127 || c == '%' || c == '&' || c == '=') {
            appendEscape(out, c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// A broken escape ends the decoding, and the text before it is returned: "ab%4" and "ab%zz" both
// give "ab". The caller gets no sign that the text was cut.
std::string urlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            if (i + 2 >= text.size()) {
                break;
            }
            int high = hexDigitValue(text[i + 1]);
            int low = hexDigitValue(text[i + 2]);
            if (high < 0 || low < 0) {
                break;
            }
            out.push_back(static_cast<char>(high << 4 | low));
            // Skips the two digits; the loop itself steps over the '%'.
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Adds to the map without clearing it, and a repeated key keeps its last value. The result counts
// stored pairs, repeats included, so it can exceed the number of new keys. Nothing is
// percent-decoded here.
size_t parseQueryString(const std::string& text, QueryMap& map, char pairSeparator, char keyValueSeparator,
                        bool lowerCaseKeys, bool trimKeys, bool trimValues) {
    std::list<std::string> pairs;
    splitList(text, pairs, pairSeparator);
    size_t stored = 0;
    for (const auto& pair : pairs) {
        if (pair.empty()) {
            continue;
        }
        std::vector<std::string> parts;
        // Two parts at most, so the value keeps further separators: "a=b=c" gives "a" and "b=c".
        // "a=" and "a" both give an empty value.
        splitChar(pair, parts, keyValueSeparator, 2);
        if (parts.empty()) {
            continue;
        }
        std::string key = parts[0];
        std::string value = parts.size() > 1 ? parts[1] : std::string();
        if (lowerCaseKeys) {
            makeLower(key);
        }
        if (trimKeys) {
            trim(key);
        }
        if (trimValues) {
            trim(value);
        }
        map[key] = value;
        ++stored;
    }
    return stored;
}

// Returns false only for a refused port, and then leaves host empty. Port 0 means that the URL
// names none. The fragment is written only if there is a '#', and query entries are added to those
// already present, so pass both empty for a fresh result.
bool parseUrlFull(const std::string& url, std::string& scheme, std::string& host, uint16_t& port,
                  std::string& directory, std::string& path, std::string& fragment, QueryMap& query,
                  bool keepQuery) {
    scheme.clear();
    host.clear();
    directory.clear();
    path.clear();
    port = 0;
    bool validPort = true;

    size_t authority = 0;
    size_t colon = url.find(':');
    if (colon != std::string::npos) {
        bool plain = true;
        for (size_t i = 0; i < colon && plain; ++i) {
            plain = isAsciiAlnum(static_cast<unsigned char>(url[i]));
        }
        if (plain) {
            scheme = toLower(url.substr(0, colon));
            authority = colon + 1;
            while (authority < url.size() && url[authority] == '/') {
                ++authority;
            }
        }
    }

    // "user:password@" before the host (a proxy's credentials) names no host or port.
    const size_t authorityEnd = url.find_first_of("/?#", authority);
    const size_t userEnd =
        url.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (userEnd != std::string::npos && userEnd >= authority &&
        (authorityEnd == std::string::npos || userEnd < authorityEnd))
        authority = userEnd + 1;

    size_t portColon = url.find(':', authority);
    size_t slash = url.find('/', authority);
    if (portColon != std::string::npos && (slash == std::string::npos || portColon < slash)) {
        host = url.substr(authority, portColon - authority);
        // The port is decimal up to the first non-digit (no sign, no radix prefix). One outside
        // 0..65535 is refused: wrapped into 16 bits it would name another server.
        int64_t number = 0;
        bool inRange = true;
        for (size_t at = portColon + 1; at < url.size() && url[at] >= '0' && url[at] <= '9' && inRange;
             ++at) {
            number = number * 10 + (url[at] - '0');
            // Ends the loop at the first value above 65535, so a long run of digits cannot
            // overflow the number.
            inRange = number <= 65535;
        }
        bool signedPort =
            portColon + 1 < url.size() && (url[portColon + 1] == '-' || url[portColon + 1] == '+');
        // With host cleared, a caller that ignores the result has no server name to use. validPort
        // also stops the code below from filling host in again.
        if (!inRange || signedPort) {
            host.clear();
            validPort = false;
        } else {
            port = static_cast<uint16_t>(number);
        }
    }
    std::string rest;
    if (slash == std::string::npos) {
        rest = "/";
        if (host.empty() && validPort) {
            host = url.substr(authority);
        }
    } else {
        rest = url.substr(slash);
        if (host.empty() && validPort) {
            host = url.substr(authority, slash - authority);
        }
    }

    size_t question = rest.find('?');
    size_t hash = rest.find('#');
    path = rest.substr(0, question < hash ? question : hash);
    // A '?' behind the '#' is part of the fragment, and one at the very end starts no query.
    if (question != std::string::npos && question < hash && question + 1 != rest.size()) {
        size_t end = hash == std::string::npos ? rest.size() : hash;
        QueryMap raw;
        parseQueryString(rest.substr(question + 1, end - question - 1), raw, '&', '=');
        for (const auto& [key, value] : raw) {
            // Decoding follows splitting, so an escaped separator stays inside its value:
            // "a=1%262" gives "1&2" for "a", not a second pair.
            query[urlDecode(key)] = urlDecode(value);
        }
    }
    if (hash != std::string::npos) {
        fragment = rest.substr(hash + 1);
    }

    size_t lastSlash = path.rfind('/');
    // Everything before the last slash: "/a/b.ts" gives "/a", completed to "/a/" below, and
    // "/b.ts" gives "/". resolveUrl relies on the closing slash.
    directory = lastSlash != std::string::npos && lastSlash != 0 ? path.substr(0, lastSlash) : "/";
    if (directory.back() != '/') {
        directory.push_back('/');
    }
    // Done after directory is derived, so slashes in the query cannot influence it. The path then
    // carries the fragment as well as the query.
    if (keepQuery) {
        path = rest;
    }
    normalizeUrlPath(directory);
    normalizeUrlPath(path);
    return validPort;
}

bool parseUrl(const std::string& url, std::string& scheme, std::string& host, uint16_t& port,
              std::string& directory, std::string& path, bool keepQuery) {
    std::string fragment;
    QueryMap query;
    return parseUrlFull(url, scheme, host, port, directory, path, fragment, query, keepQuery);
}

// Removes "/./", repeated slashes and "/../" from the path, leaving scheme, host, query and
// fragment alone. Returns the number of changes; at 0 the text is untouched. A final "/." or "/.."
// without a closing slash stays as it is.
size_t normalizeUrlPath(std::string& text) {
    size_t start = 0;
    size_t limit = pathLimit(text);
    size_t scheme = text.find("://");
    // A "://" behind the first '?' or '#' is query or fragment data, not a scheme.
    if (scheme != std::string::npos && scheme < limit) {
        start = text.find('/', scheme + 3);
        if (start == std::string::npos) {
            return 0;
        }
    }
    if (limit == std::string::npos) {
        limit = text.size();
    }
    if (start >= limit) {
        return 0;
    }
    // Each step rewrites the path in one pass, keeping what is already settled on a stack, so that a
    // long run of separators or segments costs linear time rather than a rescan per change.
    size_t changes = 0;
    std::string path;
    path.reserve(limit - start);
    for (size_t i = start; i < limit; ++i) {
        char c = text[i];
        // At the second slash of "/./" the dot is removed and the slash is not added, since one is
        // already there: "/a/./b" becomes "/a/b".
        if (c == '/' && path.size() >= 2 && path[path.size() - 1] == '.' && path[path.size() - 2] == '/') {
            path.pop_back();
            ++changes;
            continue;
        }
        path.push_back(c);
    }
    std::string collapsed;
    collapsed.reserve(path.size());
    for (char c : path) {
        // Must run before the ".." pass, which would take the gap between two slashes for a
        // segment: "/a//../b" would end as "/a/b" instead of "/b".
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/') {
            ++changes;
            continue;
        }
        collapsed.push_back(c);
    }
    path.clear();
    for (char c : collapsed) {
        path.push_back(c);
        size_t size = path.size();
        if (c != '/' || size < 4 || path.compare(size - 4, 4, "/../") != 0) {
            continue;
        }
        // A "/../" takes the segment before it along, up to the slash that opens that segment.
        size_t at = size - 4;
        size_t from = 0;
        // For "/a/b/../", at is 4 and the slash before the segment is at 2, so the path shrinks to
        // "/a" and regains its slash. A "/../" at the very start has no segment to remove and
        // becomes "/", so the path cannot climb above the root.
        if (at > 0) {
            size_t previous = path.rfind('/', at - 1);
            from = previous == std::string::npos ? 0 : previous;
        }
        path.resize(from);
        path.push_back('/');
        ++changes;
    }
    if (changes > 0) {
        text.replace(start, limit - start, path);
    }
    return changes;
}

std::string resolveUrl(const std::string& reference, const std::string& base) {
    if (reference.find("://") != std::string::npos) {
        return reference;
    }
    std::string scheme, host, directory, path;
    uint16_t port = 0;
    parseUrl(base, scheme, host, port, directory, path, false);
    // Tested before the single slash, which would match as well: "//host/path" brings its own host
    // and takes just the scheme from the base.
    if (reference.compare(0, 2, "//") == 0) {
        return scheme + ":" + reference;
    }
    const std::string prefix = reference.compare(0, 1, "/") == 0 ? std::string() : directory;
    // The port is written only if the base named one; otherwise the scheme's default stays
    // implied.
    if (port != 0) {
        return format("%s://%s:%u%s%s", scheme.c_str(), host.c_str(), static_cast<unsigned>(port),
                      prefix.c_str(), reference.c_str());
    }
    return format("%s://%s%s%s", scheme.c_str(), host.c_str(), prefix.c_str(), reference.c_str());
}

}  // namespace core::common
