#pragma once
// A text view: plain or attributed text in a font and colour, aligned, on one or more lines. Its natural
// size comes from the text metric model.

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIView.h"

enum class NSLineBreakMode {
    ByWordWrapping,
    ByCharWrapping,
    ByClipping,
    ByTruncatingHead,
    ByTruncatingTail,
    ByTruncatingMiddle
};

// A label's line-break mode, remembering whether the app chose it or left the phone's default.
class LabelLineBreakMode {
  public:
    LabelLineBreakMode& operator=(NSLineBreakMode mode) {
        mode_ = mode;
        chosen_ = true;
        return *this;
    }
    operator NSLineBreakMode() const { return mode_; }
    bool operator==(NSLineBreakMode mode) const { return mode_ == mode; }
    bool chosen() const { return chosen_; }

  private:
    NSLineBreakMode mode_ = NSLineBreakMode::ByTruncatingTail;
    bool chosen_ = false;
};

class UILabel : public UIView {
  public:
    explicit UILabel(CGRect frame = CGRectZero);
    std::string className() const override { return "UILabel"; }
    std::string debugText() const override { return text(); }

    std::string text() const;
    void setText(const std::string& text);
    // The attributed text; plain text is shown as attributed text in the label's font and colour.
    NSAttributedString attributedText() const;
    void setAttributedText(const NSAttributedString& text);
    bool hasAttributedText() const { return attributed_.has_value(); }

    UIFontPtr font() const { return font_; }
    void setFont(UIFontPtr font);
    UIColorPtr textColor() const { return textColor_; }
    void setTextColor(UIColorPtr color) { textColor_ = std::move(color); }
    NSTextAlignment textAlignment = NSTextAlignment::Left;
    LabelLineBreakMode lineBreakMode;
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    // Whether the app set the number of lines, rather than leaving the default one.
    bool numberOfLinesChosen() const { return numberOfLinesChosen_; }
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width);
    bool highlighted = false;
    UIColorPtr highlightedTextColor;

    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;
    bool hasWidthDependentIntrinsicSize() const override {
        return numberOfLines_ != 1 && preferredMaxLayoutWidth_ <= 0;
    }
    CGSize intrinsicContentSizeForWidth(double width) const override;
    // Where the text sits inside `bounds` when limited to `lines` lines (0: the label's own limit).
    CGRect textRectForBounds(const CGRect& bounds, int lines) const;
    // The part of `bounds` the text is laid out and drawn in: all of it, unless a label keeps a margin.
    virtual CGRect textDrawingRect(const CGRect& bounds) const { return bounds; }
    // The lines the label shows at its current width.
    std::vector<TextLine> visibleLines() const;

  private:
    TextLayoutResult measure(double width, int lines, double height = HUGE_VAL) const;

    std::string text_;
    std::optional<NSAttributedString> attributed_;
    UIFontPtr font_;
    UIColorPtr textColor_;
    int numberOfLines_ = 1;
    bool numberOfLinesChosen_ = false;
    double preferredMaxLayoutWidth_ = 0;
};

using UILabelPtr = std::shared_ptr<UILabel>;
