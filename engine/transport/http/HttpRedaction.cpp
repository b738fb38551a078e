#include "engine/transport/http/HttpRedaction.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/front/common/UrlCodec.h"

namespace core::tarnel {

namespace {

constexpr const char* kMask = "***";

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isSecretName(const std::string& name) {
    static const std::array<const char*, 7> kWords = {"token", "auth",   "key",    "sign",
                                                      "pass",  "secret", "session"};
    std::string lowered = lower(name);
    // The play address's user id is no secret by name, but it identifies the viewer; so does a proxy's
    // user name, half of its credentials.
    if (lowered == "uid" || lowered == "username")
        return true;
    return std::any_of(kWords.begin(), kWords.end(),
                       [&](const char* word) { return lowered.find(word) != std::string::npos; });
}

}  // namespace

namespace {

// Masks "user:password@" of an address such as a proxy's.
std::string redactUserInfo(const std::string& url) {
    size_t scheme = url.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t hostEnd = url.find_first_of("/?#", start);
    size_t at = url.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start) + kMask + url.substr(at);
}

}  // namespace

std::string redactUrl(const std::string& original) {
    std::string url = redactUserInfo(original);
    size_t query = url.find('?');
    if (query == std::string::npos)
        return url;
    size_t end = url.find('#', query);
    if (end == std::string::npos)
        end = url.size();
    std::string result = url.substr(0, query + 1);
    size_t position = query + 1;
    while (position <= end) {
        size_t next = url.find('&', position);
        if (next == std::string::npos || next > end)
            next = end;
        std::string pair = url.substr(position, next - position);
        size_t equals = pair.find('=');
        if (equals != std::string::npos && isSecretName(pair.substr(0, equals))) {
            pair = pair.substr(0, equals + 1) + kMask;
        } else if (equals != std::string::npos) {
            // A value that is itself an address (the play address handed to the local server) hides its
            // own credentials.
            const std::string value = core::common::urlDecode(pair.substr(equals + 1));
            if (value.find("://") != std::string::npos && value.find('?') != std::string::npos) {
                const std::string shown = redactUrl(value);
                if (shown != value)
                    pair = pair.substr(0, equals + 1) + core::common::urlEncode(shown);
            }
        }
        result += pair;
        if (next < end)
            result += "&";
        position = next + 1;
    }
    return result + url.substr(end);
}

std::string redactRequestText(const std::string& request) {
    std::string result;
    size_t position = 0;
    bool firstLine = true;
    while (position < request.size()) {
        size_t next = request.find("\r\n", position);
        if (next == std::string::npos)
            next = request.size();
        std::string line = request.substr(position, next - position);
        if (line.empty()) {
            // The body follows the blank line; it is left out of the log.
            result += "\r\n";
            break;
        }
        if (firstLine) {
            size_t space = line.find(' ');
            size_t last = line.rfind(' ');
            if (space != std::string::npos && last > space) {
                line = line.substr(0, space + 1) + redactUrl(line.substr(space + 1, last - space - 1)) +
                       line.substr(last);
            }
            firstLine = false;
        } else {
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = lower(line.substr(0, colon));
                if (name == "authorization" || name == "proxy-authorization" || name == "cookie") {
                    line = line.substr(0, colon + 1) + " " + kMask;
                }
            }
        }
        result += line + "\r\n";
        position = next + 2;
    }
    return result;
}

}  // namespace core::tarnel
