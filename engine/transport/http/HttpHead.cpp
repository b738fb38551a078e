#include "engine/transport/http/HttpHead.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"

namespace core::tarnel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Adds the URL-decoded pairs of a query text; a later pair replaces an earlier one of the same name.
void readQuery(std::string_view text, std::map<std::string, std::string>& query) {
    while (!text.empty()) {
        size_t end = text.find('&');
        std::string_view pair = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (pair.empty())
            continue;
        size_t equals = pair.find('=');
        std::string_view key = pair.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        query[core::common::urlDecode(std::string(key))] = core::common::urlDecode(std::string(value));
    }
}

}  // namespace

void splitHeaderLine(std::string_view line, std::string_view& name, std::string_view& value) {
    size_t colon = line.find(':');
    name = trimmed(line.substr(0, colon));
    value = colon == std::string_view::npos ? std::string_view() : trimmed(line.substr(colon + 1));
}

void splitHeaderLine(const std::string& line, std::string& name, std::string& value) {
    std::string_view nameView;
    std::string_view valueView;
    splitHeaderLine(std::string_view(line), nameView, valueView);
    name.assign(nameView);
    core::common::makeLower(name);
    value.assign(valueView);
}

bool takeLine(std::string_view& rest, std::string_view& line) {
    if (rest.empty())
        return false;
    size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return true;
}

bool splitRequestLine(std::string_view line, std::string_view& method, std::string_view& target,
                      std::string_view& protocol) {
    size_t first = line.find(' ');
    if (first == std::string_view::npos || first + 1 >= line.size())
        return false;
    size_t second = line.find(' ', first + 1);
    if (second == std::string_view::npos || second + 1 >= line.size())
        return false;
    method = trimmed(line.substr(0, first));
    target = trimmed(line.substr(first + 1, second - first - 1));
    protocol = trimmed(line.substr(second + 1));
    return true;
}

int64_t readContentLength(std::string_view value, int64_t limit) {
    if (value.empty())
        return -1;
    // Saturates like strtoll, so that a limit of INT64_MAX still takes the longest numbers.
    int64_t parsed = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return -1;
        int digit = c - '0';
        parsed = parsed > (INT64_MAX - digit) / 10 ? INT64_MAX : parsed * 10 + digit;
    }
    return parsed > limit ? -1 : parsed;
}

void RequestFraming::take(std::string_view name, std::string_view value) {
    if (name == "content-length") {
        const int64_t parsed = readContentLength(value, std::numeric_limits<int64_t>::max());
        if (++lengths_ > 1)
            fail("repeated Content-Length");
        else if (parsed < 0)
            fail("Content-Length not a length");
        else
            contentLength_ = parsed;
        tooLarge_ = contentLength_ > bodyLimit_;
    } else if (name == "transfer-encoding") {
        fail("Transfer-Encoding on a request");
    } else if (name == "host") {
        if (++hosts_ > 1)
            fail("repeated Host");
    }
}

void RequestFraming::takeLine(std::string_view line) {
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        fail("field line folded onto the one before");
        return;
    }
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0 && (line[colon - 1] == ' ' || line[colon - 1] == '\t'))
        fail("blank between a field name and its colon");
}

void RequestFraming::endHead(std::string_view protocol) {
    // HTTP/1.0 and RTSP requests may leave the host out; an HTTP/1.1 one may not.
    if (hosts_ == 0 && protocol.substr(0, 7) == "HTTP/1." && protocol != "HTTP/1.0")
        fail("no Host on an HTTP/1.1 request");
}

void RequestFraming::fail(const char* fault) {
    if (fault_ == nullptr)
        fault_ = fault;
}

void splitRequestTarget(std::string& target, std::string& path, std::map<std::string, std::string>& query) {
    if (target.size() > 1 && target.compare(0, 2, "//") == 0)
        target.erase(0, 1);
    size_t end = target.find_first_of("?#");
    // Only a path with "//" or a "/." step can change: most are taken as they are, without a rewrite.
    std::string_view written = std::string_view(target).substr(0, end);
    if (written.find("//") != std::string_view::npos || written.find("/.") != std::string_view::npos) {
        core::common::normalizeUrlPath(target);
        end = target.find_first_of("?#");
    }
    path.assign(target, 0, end);
    query.clear();
    if (end == std::string::npos || target[end] != '?' || end + 1 >= target.size())
        return;
    std::string_view text(target);
    text = text.substr(end + 1, text.find('#', end) - end - 1);
    readQuery(text, query);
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
