#include "platform/uikit/TextLayout.h"

#include <algorithm>

#include "platform/uikit/NSTextAttachment.h"
#include "platform/uikit/Unicode.h"

namespace {

bool breaksAround(char32_t c) {
    return c >= 0x2E80;
}

struct Glyph {
    char32_t c;
    double advance;
    double lineHeight;
};

}  // namespace

UIFontPtr TextLayout::defaultFont() {
    static UIFontPtr font = UIFont::fontWithName("Helvetica", 12);
    return font;
}

TextLayoutResult TextLayout::layout(const NSAttributedString& text, double maxWidth, int maxLines,
                                    double maxHeight) {
    bool wrap = maxWidth > 0 && std::isfinite(maxWidth);
    std::vector<char32_t> codePoints = unicode::decode(text.string());
    std::vector<Glyph> glyphs;
    glyphs.reserve(codePoints.size());
    double lineSpacing = 0;
    size_t offset = 0;
    for (char32_t c : codePoints) {
        NSTextAttributes attributes = text.attributesAtIndex(offset);
        UIFontPtr font = attributes.font ? attributes.font : defaultFont();
        double advance = font->advance(c);
        double lineHeight = font->lineHeight();
        if (c == 0xFFFC && attributes.attachment) {
            // The picture stands on the baseline, lifted by its bounds' y.
            CGSize size = attributes.attachment->displaySize();
            double lift = attributes.attachment->bounds.origin.y;
            advance = size.width;
            lineHeight = std::max(lineHeight, std::max(font->ascender(), lift + size.height) +
                                                  std::max(-font->descender(), -lift));
        }
        glyphs.push_back({c, advance, lineHeight});
        if (attributes.lineSpacing) {
            lineSpacing = std::max(lineSpacing, *attributes.lineSpacing);
        }
        offset += unicode::utf16Width(c);
    }
    UIFontPtr firstFont =
        text.length() > 0 && text.attributesAtIndex(0).font ? text.attributesAtIndex(0).font : defaultFont();

    TextLayoutResult result;
    std::vector<std::pair<size_t, size_t>> ranges;  // [begin, end) glyph indices of each line
    size_t lineStart = 0;
    double width = 0;
    size_t lastBreak = std::string::npos;  // glyph index where the next line would start
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        if (g.c == U'\n') {
            ranges.emplace_back(lineStart, i);
            lineStart = i + 1;
            width = 0;
            lastBreak = std::string::npos;
            continue;
        }
        while (wrap && g.c != U' ' && width + g.advance > maxWidth + 1e-9 && i > lineStart) {
            size_t next = (lastBreak != std::string::npos && lastBreak > lineStart) ? lastBreak : i;
            ranges.emplace_back(lineStart, next);
            lineStart = next;
            width = 0;
            for (size_t k = lineStart; k < i; ++k) {
                width += glyphs[k].advance;
            }
            lastBreak = std::string::npos;
        }
        if (breaksAround(g.c) && i > lineStart) {
            lastBreak = i;
        }
        width += g.advance;
        if (g.c == U' ' || breaksAround(g.c)) {
            lastBreak = i + 1;
        }
    }
    ranges.emplace_back(lineStart, glyphs.size());

    double totalHeight = 0;
    double totalWidth = 0;
    for (size_t n = 0; n < ranges.size(); ++n) {
        if (maxLines > 0 && static_cast<int>(n) >= maxLines) {
            result.truncated = true;
            break;
        }
        auto [begin, end] = ranges[n];
        TextLine line;
        line.height = firstFont->lineHeight();
        if (begin < end) {
            line.height = 0;
        }
        size_t visibleEnd = end;
        while (visibleEnd > begin && glyphs[visibleEnd - 1].c == U' ') {
            --visibleEnd;
        }
        std::vector<char32_t> lineText;
        for (size_t k = begin; k < end; ++k) {
            line.height = std::max(line.height, glyphs[k].lineHeight);
            lineText.push_back(glyphs[k].c);
            if (k < visibleEnd) {
                line.width += glyphs[k].advance;
            }
        }
        line.text = unicode::encode(lineText);
        double needed = totalHeight + (n > 0 ? lineSpacing : 0) + line.height;
        if (n > 0 && needed > maxHeight + 1e-9) {
            result.truncated = true;
            break;
        }
        totalHeight = needed;
        totalWidth = std::max(totalWidth, line.width);
        result.lines.push_back(std::move(line));
    }
    result.size = {totalWidth, totalHeight};
    return result;
}

CGRect boundingRectWithSize(const NSAttributedString& text, const CGSize& size) {
    TextLayoutResult result = TextLayout::layout(text, size.width, 0, size.height);
    return CGRectMake(0, 0, std::min(result.size.width, size.width > 0 ? size.width : HUGE_VAL),
                      result.size.height);
}

CGRect boundingRectWithSize(const std::string& text, const CGSize& size, const NSTextAttributes& attributes) {
    return boundingRectWithSize(NSAttributedString(text, attributes), size);
}

CGSize sizeWithAttributes(const std::string& text, const NSTextAttributes& attributes) {
    return TextLayout::layout(NSAttributedString(text, attributes), 0).size;
}
