// The platform's URL and URLComponents on any text: parsing, the query as items, and building again.
// A URL made from text gives that text back, and components that build a URL parse to the same URL.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    fuzz::require(components->queryItems() == items, "query items read back as set");
    if (auto built = components->string()) {
        auto again = URLComponents::componentsWithString(*built);
        fuzz::require(again.has_value(), "built text parses");
        fuzz::require(again->queryItems() == items, "built query items parse back");
    }
    return 0;
}
