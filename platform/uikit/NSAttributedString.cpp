/*
 * Keeps one UTF-8 text and a list of attribute runs laid over it. Runs are appended and never
 * split or merged, so their order is their precedence: attributesAtIndex walks from the oldest to
 * the newest and lets each covering run override the members it sets. Equality compares the
 * resulting attributes at each offset, not the runs, so strings built in different steps can be
 * equal.
 */
#include "platform/uikit/NSAttributedString.h"

#include "platform/uikit/Unicode.h"

// text_ is declared before length_, so it already holds the moved string when the length is
// measured from it.
NSAttributedString::NSAttributedString(std::string text, NSTextAttributes attributes)
    : text_(std::move(text)), length_(unicode::utf16Length(text_)) {
    runs_.push_back({{0, length_}, std::move(attributes)});
}

NSAttributedString NSAttributedString::attributedStringWithAttachment(
    std::shared_ptr<NSTextAttachment> attachment) {
    return NSAttributedString("\xEF\xBF\xBC", {.attachment = std::move(attachment)});
}

void NSAttributedString::addAttributes(const NSTextAttributes& attributes, NSRange range) {
    if (range.location >= length_) {
        return;
    }
    // The check above keeps the subtraction from wrapping. On a text of 10 units, location 7 with
    // length 100 is cut to length 3.
    range.length = std::min(range.length, length_ - range.location);
    runs_.push_back({range, attributes});
}

void NSAttributedString::append(const NSAttributedString& other) {
    size_t shift = length_;
    text_ += other.text_;
    length_ += other.length_;
    for (Run run : other.runs_) {
        // A run at {0, 3} appended to a text of 5 units becomes {5, 3}.
        run.range.location += shift;
        runs_.push_back(std::move(run));
    }
}

NSTextAttributes NSAttributedString::attributesAtIndex(size_t index) const {
    NSTextAttributes merged;
    for (const auto& run : runs_) {
        if (index < run.range.location || index >= run.range.location + run.range.length) {
            continue;
        }
        const NSTextAttributes& a = run.attributes;
        if (a.font)
            merged.font = a.font;
        if (a.foregroundColor)
            merged.foregroundColor = a.foregroundColor;
        if (a.lineSpacing)
            merged.lineSpacing = a.lineSpacing;
        if (a.alignment)
            merged.alignment = a.alignment;
        if (a.attachment)
            merged.attachment = a.attachment;
    }
    return merged;
}

bool NSAttributedString::operator==(const NSAttributedString& other) const {
    if (text_ != other.text_) {
        return false;
    }
    for (size_t i = 0; i < length_; ++i) {
        NSTextAttributes a = attributesAtIndex(i);
        NSTextAttributes b = other.attributesAtIndex(i);
        // Fonts and colours are compared by value, attachments below by identity.
        bool fontsEqual = (!a.font && !b.font) || (a.font && b.font && *a.font == *b.font);
        bool coloursEqual =
            (!a.foregroundColor && !b.foregroundColor) ||
            (a.foregroundColor && b.foregroundColor && *a.foregroundColor == *b.foregroundColor);
        if (!fontsEqual || !coloursEqual || a.lineSpacing != b.lineSpacing || a.alignment != b.alignment ||
            a.attachment != b.attachment) {
            return false;
        }
    }
    return true;
}
