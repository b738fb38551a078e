#pragma once
// Text with attributes (font, colour, paragraph line spacing and alignment, inline image) over ranges
// counted in UTF-16 units, as the phone's attributed strings count them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

class NSTextAttachment;

enum class NSTextAlignment { Left, Center, Right, Justified, Natural };

struct NSRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const NSRange&) const = default;
};
inline NSRange NSMakeRange(size_t location, size_t length) {
    return {location, length};
}

// The attributes one range sets; unset members leave what is below. Every member has a default, so that
// designated initializers may name just the ones they set.
struct NSTextAttributes {
    UIFontPtr font{};
    UIColorPtr foregroundColor{};
    std::optional<double> lineSpacing{};
    std::optional<NSTextAlignment> alignment{};
    // An inline picture standing for one character (U+FFFC) of the text.
    std::shared_ptr<NSTextAttachment> attachment{};
};

class NSAttributedString {
  public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string text, NSTextAttributes attributes = {});
    // One object-replacement character carrying the attachment.
    static NSAttributedString attributedStringWithAttachment(std::shared_ptr<NSTextAttachment> attachment);

    const std::string& string() const { return text_; }
    size_t length() const { return length_; }
    // Later ranges win over earlier ones where they overlap.
    void addAttributes(const NSTextAttributes& attributes, NSRange range);
    void append(const NSAttributedString& other);
    // The attributes in force at one UTF-16 offset.
    NSTextAttributes attributesAtIndex(size_t index) const;
    bool operator==(const NSAttributedString& other) const;

  private:
    struct Run {
        NSRange range;
        NSTextAttributes attributes;
    };
    std::string text_;
    size_t length_ = 0;
    std::vector<Run> runs_;
};

using NSAttributedStringPtr = std::shared_ptr<NSAttributedString>;
