#pragma once
// Text measurement on the fixed metric model of UIFont: greedy line breaking at spaces and around CJK
// characters (a word longer than a line breaks between characters), forced breaks at "\n", line heights
// from the largest font in a line, and paragraph line spacing between lines.

#include <cmath>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSAttributedString.h"

struct TextLine {
    std::string text;
    double width = 0;
    double height = 0;
};

struct TextLayoutResult {
    CGSize size;
    std::vector<TextLine> lines;
    // True when lines were left out for the line count or height limit.
    bool truncated = false;
};

class TextLayout {
  public:
    // Font of text without one, as on the phone.
    static UIFontPtr defaultFont();
    // `maxWidth` <= 0 or infinite means one line per paragraph; `maxLines` 0 means no limit.
    static TextLayoutResult layout(const NSAttributedString& text, double maxWidth, int maxLines = 0,
                                   double maxHeight = HUGE_VAL);
};

// The phone's measuring calls on plain and attributed text.
CGRect boundingRectWithSize(const std::string& text, const CGSize& size, const NSTextAttributes& attributes);
CGRect boundingRectWithSize(const NSAttributedString& text, const CGSize& size);
CGSize sizeWithAttributes(const std::string& text, const NSTextAttributes& attributes);
