#include "engine/transport/http/HttpHead.h"

#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"

namespace core::tarnel {

void splitHeaderLine(const std::string& line, std::string& name, std::string& value) {
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        name = line.substr(0, colon);
        value = line.substr(colon + 1);
    } else {
        name = line;
        value.clear();
    }
    core::common::makeLower(core::common::trim(name));
    core::common::trim(value);
}

int64_t readContentLength(const std::string& value, int64_t limit) {
    int64_t parsed = core::common::toInt64(value, -1);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || parsed < 0 ||
        parsed > limit) {
        return -1;
    }
    return parsed;
}

void splitRequestTarget(std::string& target, std::string& path, std::map<std::string, std::string>& query) {
    if (target.size() > 1 && target.compare(0, 2, "//") == 0)
        target.erase(0, 1);
    core::common::normalizeUrlPath(target);
    size_t end = target.find_first_of("?#");
    path = target.substr(0, end);
    query.clear();
    if (end == std::string::npos || target[end] != '?' || end + 1 >= target.size())
        return;
    size_t fragment = target.find('#', end);
    std::string text =
        target.substr(end + 1, fragment == std::string::npos ? std::string::npos : fragment - end - 1);
    std::map<std::string, std::string> raw;
    core::common::parseQueryString(text, raw, '&', '=', false, false, false);
    for (const auto& [key, value] : raw)
        query[core::common::urlDecode(key)] = core::common::urlDecode(value);
}

}  // namespace core::tarnel
