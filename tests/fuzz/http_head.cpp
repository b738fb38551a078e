// The request head readers the engine's HTTP and WebSocket servers share, on a head as a client may send
// it: the lines taken off in place, the request line split into method, target and protocol, the target
// normalised and its query decoded, then each header line split, any Content-Length checked against the
// body limit, every value read as a Range against representations of several sizes, and the fields
// that frame the request (lengths, transfer codings, hosts, folded lines, blanks before a colon) judged
// for ambiguity. The in-place
// readers must take a head apart exactly as the general text splitting and trimming do.

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/front/common/Text.h"
#include "engine/front/common/UrlCodec.h"
#include "engine/transport/http/HttpHead.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

constexpr int64_t kBodyLimit = 67108864;

}  // namespace

PALVUE_FUZZ_TARGET(http_head) {
    std::string head(reinterpret_cast<const char*>(data), size);
    size_t blank = head.find("\r\n\r\n");
    if (blank != std::string::npos)
        head.resize(blank);

    std::vector<std::string> lines;
    core::common::splitChar(head, lines, '\n', -1, false, -1);
    std::string_view rest(head);
    std::string_view line;
    size_t taken = 0;
    while (core::tarnel::takeLine(rest, line)) {
        fuzz::require(taken < lines.size() && line == lines[taken], "a line is taken as the split finds it");
        ++taken;
    }
    fuzz::require(taken == lines.size(), "every line is taken");
    if (lines.empty())
        return 0;
    std::vector<std::string> parts;
    core::common::splitChar(lines[0], parts, ' ', 3, false, -1);
    std::string_view method;
    std::string_view target;
    std::string_view protocol;
    bool requestLine = core::tarnel::splitRequestLine(lines[0], method, target, protocol);
    fuzz::require(requestLine == (parts.size() == 3), "a request line has three parts");
    if (requestLine) {
        fuzz::require(method == core::common::trim(parts[0]) && target == core::common::trim(parts[1]) &&
                          protocol == core::common::trim(parts[2]),
                      "the request line's parts are the trimmed split parts");
        std::string text(target);
        std::string path;
        std::map<std::string, std::string> query;
        core::tarnel::splitRequestTarget(text, path, query);
        fuzz::require(path.find_first_of("?#") == std::string::npos,
                      "the path ends before query and fragment");
        std::string normalised(target);
        if (normalised.size() > 1 && normalised.compare(0, 2, "//") == 0)
            normalised.erase(0, 1);
        core::common::normalizeUrlPath(normalised);
        fuzz::require(text == normalised && path == normalised.substr(0, normalised.find_first_of("?#")),
                      "the target is normalised as a URL path is");
        // The query read in place holds what the general query splitting finds, decoded (when no two
        // names decode alike, which leaves open which of them is kept).
        size_t mark = text.find_first_of("?#");
        std::map<std::string, std::string> raw;
        if (mark != std::string::npos && text[mark] == '?') {
            size_t fragment = text.find('#', mark);
            core::common::parseQueryString(
                text.substr(mark + 1,
                            fragment == std::string::npos ? std::string::npos : fragment - mark - 1),
                raw, '&', '=', false, false, false);
        }
        std::map<std::string, std::string> decoded;
        for (const auto& [key, value] : raw)
            decoded[core::common::urlDecode(key)] = core::common::urlDecode(value);
        if (decoded.size() == raw.size())
            fuzz::require(query == decoded, "the query holds every decoded pair");
    }
    core::tarnel::RequestFraming framing(kBodyLimit);
    int lengths = 0;
    int codings = 0;
    int hosts = 0;
    bool lengthValid = true;
    bool oddLine = false;
    int64_t lengthValue = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string name;
        std::string value;
        framing.takeLine(lines[i]);
        const size_t firstColon = lines[i].find(':');
        oddLine = oddLine || (!lines[i].empty() && (lines[i].front() == ' ' || lines[i].front() == '\t')) ||
                  (firstColon != std::string::npos && firstColon > 0 &&
                   (lines[i][firstColon - 1] == ' ' || lines[i][firstColon - 1] == '\t'));
        core::tarnel::splitHeaderLine(lines[i], name, value);
        fuzz::require(name.find(':') == std::string::npos, "a header name ends at the first colon");
        size_t colon = lines[i].find(':');
        std::string expectedName = lines[i].substr(0, colon);
        std::string expectedValue = colon == std::string::npos ? std::string() : lines[i].substr(colon + 1);
        core::common::makeLower(core::common::trim(expectedName));
        core::common::trim(expectedValue);
        fuzz::require(name == expectedName && value == expectedValue,
                      "a header line splits into its trimmed name and value");
        framing.take(name, value);
        lengths += name == "content-length" ? 1 : 0;
        codings += name == "transfer-encoding" ? 1 : 0;
        hosts += name == "host" ? 1 : 0;
        int64_t length = core::tarnel::readContentLength(value, kBodyLimit);
        if (name == "content-length") {
            lengthValue = core::tarnel::readContentLength(value, std::numeric_limits<int64_t>::max());
            lengthValid = lengthValue >= 0;
        }
        fuzz::require(length >= -1 && length <= kBodyLimit,
                      "a Content-Length is refused or within the limit");
        bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
        fuzz::require((length >= 0) == (digits && core::common::toInt64(value, -1) <= kBodyLimit),
                      "a Content-Length is taken exactly when it is all digits within the limit");
        // Whether a range is well-formed does not depend on the size, and a range that fits a
        // representation fits every longer one.
        core::tarnel::RangeFit previous = core::tarnel::fitByteRange(value, 0);
        for (uint64_t size : {1ull, 100ull, 1ull << 40, ~0ull}) {
            core::tarnel::RangeFit fit = core::tarnel::fitByteRange(value, size);
            fuzz::require(
                (fit == core::tarnel::RangeFit::Ignored) == (previous == core::tarnel::RangeFit::Ignored),
                "a Range is ignored for every size or for none");
            fuzz::require(
                previous != core::tarnel::RangeFit::Satisfiable || fit == core::tarnel::RangeFit::Satisfiable,
                "a Range that fits a representation fits a longer one");
            previous = fit;
        }
    }
    // A request is refused exactly when its framing leaves its body's end or its host open, or a line
    // may be read otherwise; else its body is as long as its one length says, when within the limit.
    if (requestLine)
        framing.endHead(protocol);
    const bool hostless =
        requestLine && hosts == 0 && protocol.substr(0, 7) == "HTTP/1." && protocol != "HTTP/1.0";
    const bool ambiguous =
        lengths > 1 || (lengths == 1 && !lengthValid) || codings > 0 || hosts > 1 || oddLine || hostless;
    fuzz::require((framing.fault() != nullptr) == ambiguous, "an ambiguous request head is refused");
    const bool tooLarge = !ambiguous && lengths == 1 && lengthValue > kBodyLimit;
    fuzz::require(framing.bodyTooLarge() == tooLarge,
                  "a plain head with a body above the limit is told apart");
    fuzz::require(framing.contentLength() == (ambiguous || tooLarge || lengths == 0 ? 0 : lengthValue),
                  "a request's body is as long as its only Content-Length says");
    return 0;
}
