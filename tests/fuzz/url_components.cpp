// The platform's URL and URLComponents on any text: parsing, the query as items, and building again.
// A URL made from text gives that text back, and components that build a URL parse to the same URL.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF): only such text decodes back from
// its percent-encoding; other bytes stay as written, as the query-item decoding promises.
bool isUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace

PALVUE_FUZZ_TARGET(url_components) {
    fuzz::FuzzInput input(data, size);
    std::string text = input.text();
    std::string component = input.restText();

    if (auto url = URL::URLWithString(text)) {
        fuzz::require(url->absoluteString() == text, "a URL keeps its text");
        url->path();
        url->lastPathComponent();
        url->pathExtension();
        url->isFileURL();
        url->URLByAppendingPathComponent(component);
    }
    URL::fileURLWithPath(component);

    auto components = URLComponents::componentsWithString(text);
    if (!components)
        return 0;
    std::vector<URLQueryItem> items = components->queryItems();
    items.push_back(URLQueryItem{component, component});
    components->setQueryItems(items);
    bool decodable = isUtf8(component);
    if (decodable)
        fuzz::require(components->queryItems() == items, "query items read back as set");
    if (auto built = components->string()) {
        auto again = URLComponents::componentsWithString(*built);
        fuzz::require(again.has_value(), "built text parses");
        if (decodable)
            fuzz::require(again->queryItems() == items, "built query items parse back");
    }
    return 0;
}
