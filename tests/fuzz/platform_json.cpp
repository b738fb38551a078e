// The platform's JSON reading on any reply text, and its two writers on what was read: whatever is read
// must be written as text that reads back. The reading that builds only the first elements of one array
// takes every text the whole reading takes (and may take more: the elements it passes over are not
// checked), and gives what the whole reading gives with that array cut short.
// Input: an option byte (bit 0: a container is required; bits 1-2: elements kept; bits 3-4: the array's
// path), then the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/JSONSerialization.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

const std::vector<std::string> kPaths[] = {{}, {"items"}, {"data", "feeds"}, {"data"}};

// Reads the text with the array at `path` kept to its first `keep` elements, and checks it against the
// whole reading (`whole`, none when that refused the text).
void checkKeepingFirst(std::string_view text, const std::optional<nlohmann::json>& whole,
                       const std::vector<std::string>& path, std::size_t keep) {
    nlohmann::json cut;
    std::shared_ptr<Error> error;
    bool read = JSONSerialization::JSONObjectWithDataKeepingFirst(text, cut, path, keep, &error);
    fuzz::require(read || !whole, "the cut reading takes what the whole one takes");
    if (!read) {
        fuzz::require(error != nullptr, "a refusal says why");
        return;
    }
    if (!whole) {
        return;
    }
    nlohmann::json expected = *whole;
    nlohmann::json* node = &expected;
    for (const auto& member : path) {
        if (!node->is_object() || !node->contains(member)) {
            node = nullptr;
            break;
        }
        node = &(*node)[member];
    }
    if (node && node->is_array() && node->size() > keep) {
        node->erase(node->begin() + static_cast<std::ptrdiff_t>(keep), node->end());
    }
    fuzz::require(cut == expected, "the cut reading is the whole one cut short");
}

}  // namespace

PALVUE_FUZZ_TARGET(platform_json) {
    fuzz::FuzzInput input(data, size);
    const auto options = input.byte();
    bool requireContainer = (options & 1) != 0;
    std::string_view text = input.rest();

    nlohmann::json value;
    std::shared_ptr<Error> error;
    bool whole = JSONSerialization::JSONObjectWithData(text, value);
    checkKeepingFirst(text, whole ? std::optional<nlohmann::json>(value) : std::nullopt,
                      kPaths[(options >> 3) & 3], (options >> 1) & 3);
    if (!JSONSerialization::JSONObjectWithData(text, value, &error, requireContainer)) {
        fuzz::require(error != nullptr, "a refusal says why");
        return 0;
    }
    for (const std::string& written :
         {JSONSerialization::dataWithJSONObject(value), JSONSerialization::prettyDataWithJSONObject(value)}) {
        nlohmann::json again;
        fuzz::require(JSONSerialization::JSONObjectWithData(written, again), "written JSON reads back");
    }
    return 0;
}
