#include "engine/transport/Url.h"

#include "engine/front/common/UrlCodec.h"

namespace core::tarnel {

bool Url::parse(const std::string& text) {
    std::string newFragment;
    std::map<std::string, std::string> parsed;
    bool valid =
        core::common::parseUrlFull(text, scheme, host, port, directory, path, newFragment, parsed, false);
    if (text.find('#') != std::string::npos)
        fragment = newFragment;
    for (auto& [key, value] : parsed)
        query[key] = value;
    return valid;
}

std::string Url::toString() const {
    bool omitPort = port == 0 || (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
    std::string result = scheme.empty() ? "http" : scheme;
    result += "://";
    result += host;
    if (!omitPort)
        result += ":" + std::to_string(port);
    result += path;
    return result + encodedQuery();
}

std::string Url::encodedQuery() const {
    std::string result;
    for (const auto& [key, value] : query) {
        result += result.empty() ? "?" : "&";
        result += core::common::escapeQueryValue(key) + "=" + core::common::escapeQueryValue(value);
    }
    if (!fragment.empty())
        result += "#" + fragment;
    return result;
}

std::string Url::rawQuery() const {
    std::string result;
    for (const auto& [key, value] : query) {
        if (!result.empty())
            result += "&";
        result += key + "=" + value;
    }
    if (!fragment.empty())
        result += "#" + fragment;
    return result;
}

}  // namespace core::tarnel
