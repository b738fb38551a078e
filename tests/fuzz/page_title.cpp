// The page web view's title reading on any bytes taken as a fetched page: it must end, and what it gives
// is trimmed text without runs of white space.

#include <cstdint>
#include <string>

#include "platform/webview/HTMLDocumentTitle.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(page_title) {
    fuzz::FuzzInput input(data, size);
    std::string html = input.restText();
    std::string title = documentTitleOfHTML(html);
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    if (!title.empty()) {
        fuzz::require(!space(title.front()) && !space(title.back()), "the title is trimmed");
    }
    for (size_t i = 0; i + 1 < title.size(); ++i) {
        fuzz::require(!(space(title[i]) && space(title[i + 1])), "white space is folded");
    }
    fuzz::require(title.size() <= html.size(), "the title comes out of the page");
    return 0;
}
