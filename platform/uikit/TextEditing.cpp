#include "platform/uikit/TextEditing.h"

#include <algorithm>

#include "platform/uikit/Unicode.h"

NSRange TextEditing::clamped(const std::string& text, NSRange range) {
    size_t length = unicode::utf16Length(text);
    size_t location = std::min(range.location, length);
    return {location, std::min(range.length, length - location)};
}

std::string TextEditing::replacing(const std::string& text, NSRange range, const std::string& replacement) {
    range = clamped(text, range);
    size_t length = unicode::utf16Length(text);
    size_t end = range.location + range.length;
    return unicode::substringUTF16(text, 0, range.location) + replacement +
           unicode::substringUTF16(text, end, length - end);
}

NSRange TextEditing::backwardRange(const std::string& text, NSRange selection) {
    selection = clamped(text, selection);
    if (selection.length > 0 || selection.location == 0) {
        return selection;
    }
    auto before = unicode::decode(unicode::substringUTF16(text, 0, selection.location));
    size_t width = before.empty() ? 1 : unicode::utf16Width(before.back());
    return {selection.location - width, width};
}
