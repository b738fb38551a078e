#include "platform/webview/HTMLDocumentTitle.h"

#include <cstddef>

#include "platform/foundation/HTMLEntities.h"
#include "platform/webview/HTMLText.h"

namespace {

// Whether `word` (lower case) stands at `at`, letters compared without regard to case.
bool caselessAt(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lowerASCII(text[at + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

std::size_t findCaseless(std::string_view text, std::string_view word, std::size_t from) {
    for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (caselessAt(text, at, word)) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Whether the tag `<name` opens at `at`: the name is followed by white space, "/" or ">", not more letters.
bool opensTag(std::string_view html, std::size_t at, std::string_view name) {
    if (!caselessAt(html, at + 1, name)) {
        return false;
    }
    std::size_t after = at + 1 + name.size();
    return after == html.size() || isHTMLSpace(html[after]) || html[after] == '/' || html[after] == '>';
}

std::string foldSpaces(std::string_view text) {
    std::string folded;
    bool pendingSpace = false;
    for (char c : text) {
        if (isHTMLSpace(c)) {
            pendingSpace = !folded.empty();
            continue;
        }
        if (pendingSpace) {
            folded += ' ';
            pendingSpace = false;
        }
        folded += c;
    }
    return folded;
}

}  // namespace

std::string documentTitleOfHTML(std::string_view html) {
    constexpr std::string_view kRawTextElements[] = {"script", "style"};
    std::size_t at = html.find('<');
    while (at != std::string_view::npos) {
        if (html.compare(at, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", at + 4);
            if (end == std::string_view::npos) {
                return {};
            }
            at = html.find('<', end + 3);
            continue;
        }
        if (opensTag(html, at, "title")) {
            std::size_t open = html.find('>', at);
            if (open == std::string_view::npos) {
                return {};
            }
            // The title runs to its end tag, or to the end of an unfinished page.
            std::size_t close = findCaseless(html, "</title", open + 1);
            std::string_view text = html.substr(
                open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
            return foldSpaces(stringByDecodingHTMLEntities(text));
        }
        std::size_t next = at + 1;
        for (std::string_view element : kRawTextElements) {
            if (opensTag(html, at, element)) {
                std::string closing = "</" + std::string(element);
                std::size_t close = findCaseless(html, closing, at + 1);
                if (close == std::string_view::npos) {
                    return {};
                }
                next = close + closing.size();
                break;
            }
        }
        at = html.find('<', next);
    }
    return {};
}
