/*
 * Turns a marked title into an attributed string by scanning its UTF-8 bytes for mark pairs and
 * converting each byte offset to the UTF-16 units that attribute ranges use.
 */
#include "Scenes/Search/QVSearchRedCharsManager.h"

#include <string_view>

#include "platform/uikit/Unicode.h"

NSAttributedString QVSearchRedCharsManager::attributedTitle(const std::optional<std::string>& title) {
    if (!title) {
        return NSAttributedString();
    }
    NSAttributedString out(*title);
    const std::string_view text(*title);
    // The marks are single bytes, so a byte position at one is always on a character boundary.
    auto start = text.find('\x01');
    while (start != std::string_view::npos) {
        auto end = text.find('\x02', start);
        if (end == std::string_view::npos) {
            // An opening mark that is never closed colours nothing.
            break;
        }
        auto location = unicode::utf16Length(std::string(text.substr(0, start)));
        // With "ab", U+0001, "cd", U+0002, start is 2 and end is 5, so the range is location 2,
        // length 3: it includes the opening mark but not the closing one.
        auto length = unicode::utf16Length(std::string(text.substr(start, end - start)));
        out.addAttributes(
            {.font = UIFont::systemFontOfSize(15), .foregroundColor = UIColor::colorWithHexString("c5242b")},
            NSMakeRange(location, length));
        start = text.find('\x01', end);
    }
    return out;
}
