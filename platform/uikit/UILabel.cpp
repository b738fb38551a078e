/*
 * Holds a label's text and turns it into sizes, a text rectangle and visible lines. Attributed
 * text, once set, wins over plain text until setText drops it; plain text is turned into
 * attributed text on demand. Measuring goes through measure, which hands the text to TextLayout.
 * Each setter here ends by invalidating the intrinsic size, so that layout asks for it again.
 */
#include "platform/uikit/UILabel.h"

#include <cmath>

UILabel::UILabel(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) {
    setUserInteractionEnabled(false);
}

std::string UILabel::text() const {
    return attributed_ ? attributed_->string() : text_;
}

void UILabel::setText(const std::string& text) {
    text_ = text;
    attributed_.reset();
    invalidateIntrinsicContentSize();
}

NSAttributedString UILabel::attributedText() const {
    if (attributed_) {
        return *attributed_;
    }
    // Built anew on each call, so plain text follows later changes of font, colour and alignment.
    NSTextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = textColor_;
    attributes.alignment = textAlignment;
    return NSAttributedString(text_, attributes);
}

void UILabel::setAttributedText(const NSAttributedString& text) {
    // The label's font and colour go under the whole text first, then each character's own
    // attributes are added on top. They are fixed at this point: a later setFont does not reach
    // text already stored here.
    NSAttributedString filled(text.string(), {.font = font_, .foregroundColor = textColor_});
    for (size_t i = 0; i < text.length(); ++i) {
        filled.addAttributes(text.attributesAtIndex(i), NSMakeRange(i, 1));
    }
    attributed_ = std::move(filled);
    text_ = text.string();
    invalidateIntrinsicContentSize();
}

void UILabel::setFont(UIFontPtr font) {
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    invalidateIntrinsicContentSize();
}

void UILabel::setNumberOfLines(int lines) {
    // A negative count is stored as 0.
    numberOfLines_ = lines < 0 ? 0 : lines;
    numberOfLinesChosen_ = true;
    invalidateIntrinsicContentSize();
}

void UILabel::setPreferredMaxLayoutWidth(double width) {
    preferredMaxLayoutWidth_ = width;
    invalidateIntrinsicContentSize();
}

TextLayoutResult UILabel::measure(double width, int lines, double height) const {
    // A one-line label passes width 0 whatever the caller gave, so the result can be wider than
    // the space there is; textRectForBounds clamps it for that reason.
    return TextLayout::layout(attributedText(), numberOfLines_ == 1 ? 0 : width, lines, height);
}

CGSize UILabel::sizeThatFits(const CGSize& size) const {
    if (text().empty()) {
        return {0, 0};
    }
    TextLayoutResult result = measure(size.width > 0 ? size.width : 0, numberOfLines_);
    // Rounded up so that a fraction is not cut off: a width of 40.2 becomes 41.
    return {std::ceil(result.size.width), std::ceil(result.size.height)};
}

CGSize UILabel::intrinsicContentSize() const {
    if (text().empty()) {
        return {0, 0};
    }
    double width = 0;
    if (numberOfLines_ != 1) {
        // Without a preferred width the answer depends on the current frame, which
        // hasWidthDependentIntrinsicSize reports.
        width = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : frame().size.width;
    }
    TextLayoutResult result = measure(width, numberOfLines_);
    return {std::ceil(result.size.width), std::ceil(result.size.height)};
}

CGRect UILabel::textRectForBounds(const CGRect& bounds, int lines) const {
    TextLayoutResult result =
        measure(bounds.size.width, lines > 0 ? lines : numberOfLines_, bounds.size.height);
    double width = std::min(result.size.width, bounds.size.width);
    double height = std::min(result.size.height, bounds.size.height);
    double x = bounds.origin.x;
    // With bounds at x 10 and 100 wide, text 40 wide starts at 40 when centred and at 70 when
    // right-aligned.
    if (textAlignment == NSTextAlignment::Center) {
        x += (bounds.size.width - width) / 2;
    } else if (textAlignment == NSTextAlignment::Right) {
        x += bounds.size.width - width;
    }
    // Text is centred vertically, as on the phone.
    double y = bounds.origin.y + (bounds.size.height - height) / 2;
    return CGRectMake(x, y, width, height);
}

std::vector<TextLine> UILabel::visibleLines() const {
    CGSize area = textDrawingRect(bounds()).size;
    return measure(area.width, numberOfLines_, area.height).lines;
}

CGSize UILabel::intrinsicContentSizeForWidth(double width) const {
    if (text().empty()) {
        return {0, 0};
    }
    TextLayoutResult result = measure(width, numberOfLines_);
    return {std::ceil(result.size.width), std::ceil(result.size.height)};
}
