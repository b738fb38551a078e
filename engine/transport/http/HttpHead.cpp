#include "engine/transport/http/HttpHead.h"

#include <vector>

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

namespace {

// A byte position of at most 18 digits, so that it cannot overflow; -1 when it is anything else.
int64_t readPosition(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return core::common::toInt64(text, -1);
}

}  // namespace

RangeFit fitByteRange(const std::string& value, uint64_t size) {
    size_t equals = value.find('=');
    if (equals == std::string::npos)
        return RangeFit::Ignored;
    std::string unit = value.substr(0, equals);
    if (core::common::compareString(core::common::trim(unit), "bytes", true) != 0)
        return RangeFit::Ignored;
    std::vector<std::string> specs;
    core::common::splitChar(value.substr(equals + 1), specs, ',', -1, false, -1);
    bool satisfiable = false;
    bool any = false;
    for (auto& spec : specs) {
        core::common::trim(spec);
        // Empty list elements are allowed and mean nothing.
        if (spec.empty())
            continue;
        size_t dash = spec.find('-');
        if (dash == std::string::npos)
            return RangeFit::Ignored;
        std::string firstText = spec.substr(0, dash);
        std::string lastText = spec.substr(dash + 1);
        core::common::trim(firstText);
        core::common::trim(lastText);
        any = true;
        if (firstText.empty()) {
            int64_t suffix = readPosition(lastText);
            if (suffix < 0)
                return RangeFit::Ignored;
            satisfiable = satisfiable || suffix > 0;
            continue;
        }
        int64_t first = readPosition(firstText);
        int64_t last = lastText.empty() ? first : readPosition(lastText);
        if (first < 0 || last < first)
            return RangeFit::Ignored;
        satisfiable = satisfiable || static_cast<uint64_t>(first) < size;
    }
    if (!any)
        return RangeFit::Ignored;
    return satisfiable ? RangeFit::Satisfiable : RangeFit::Unsatisfiable;
}

}  // namespace core::tarnel
