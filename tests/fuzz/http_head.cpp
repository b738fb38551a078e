// The request head readers the engine's HTTP and WebSocket servers share, on a head as a client may send
// it: request line split into method, target and protocol, the target normalised and its query decoded,
// then each header line split, any Content-Length checked against the body limit and every value read as a
// Range against representations of several sizes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/front/common/Text.h"
#include "engine/transport/http/HttpHead.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

constexpr int64_t kBodyLimit = 67108864;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string head(reinterpret_cast<const char*>(data), size);
    size_t blank = head.find("\r\n\r\n");
    if (blank != std::string::npos)
        head.resize(blank);

    std::vector<std::string> lines;
    core::common::splitChar(head, lines, '\n', -1, false, -1);
    if (lines.empty())
        return 0;
    std::vector<std::string> parts;
    core::common::splitChar(lines[0], parts, ' ', 3, false, -1);
    if (parts.size() == 3) {
        std::string target = core::common::trim(parts[1]);
        std::string path;
        std::map<std::string, std::string> query;
        core::tarnel::splitRequestTarget(target, path, query);
        fuzz::require(path.find_first_of("?#") == std::string::npos,
                      "the path ends before query and fragment");
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string name;
        std::string value;
        core::tarnel::splitHeaderLine(lines[i], name, value);
        fuzz::require(name.find(':') == std::string::npos, "a header name ends at the first colon");
        int64_t length = core::tarnel::readContentLength(value, kBodyLimit);
        fuzz::require(length >= -1 && length <= kBodyLimit,
                      "a Content-Length is refused or within the limit");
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
    return 0;
}
