#include "platform/uikit/TextLayout.h"

#include <gtest/gtest.h>

#include "platform/uikit/NSTextAttachment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/Unicode.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {
// Without a spacing the attribute stays unset, which is how most cases run.
NSTextAttributes system(double size, std::optional<double> spacing = std::nullopt) {
    NSTextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(size);
    attributes.lineSpacing = spacing;
    return attributes;
}
}  // namespace

TEST(TextLayout, MeasuresAndBreaksLinesOnTheMetricModel) {
    struct Case {
        const char* name;
        std::string text;
        double fontSize;
        double maxWidth;
        std::optional<double> spacing;
        std::vector<std::string> lines;
        CGSize size;
    };
    // A maxWidth of 0 means no limit. "abc defg" needs 15 + 2.5 + 20 = 37.5 points, so at 30 it
    // breaks, and the space stays at the end of the first line. Line spacing counts between lines
    // and not after the last: 12 + 4.2 + 12 = 28.2. A forced break belongs to neither line's text.
    const Case cases[] = {
        {"latin one line", "abc de", 10, 0, {}, {"abc de"}, {27.5, 12}},
        {"cjk one line", "流畅标清", 15, 0, {}, {"流畅标清"}, {60, 18}},
        {"wraps at the space", "abc defg", 10, 30, {}, {"abc ", "defg"}, {20, 24}},
        {"long word breaks between characters", "abcdefgh", 10, 20, {}, {"abcd", "efgh"}, {20, 24}},
        {"cjk breaks anywhere", "高清超清原画", 10, 25, {}, {"高清", "超清", "原画"}, {20, 36}},
        {"forced break and line spacing", "a\nb", 10, 0, 4.2, {"a", "b"}, {5, 28.2}},
        {"mixed latin and cjk", "VIP会员", 10, 22, {}, {"VIP", "会员"}, {20, 24}},
    };
    for (const Case& c : cases) {
        TextLayoutResult result =
            TextLayout::layout(NSAttributedString(c.text, system(c.fontSize, c.spacing)), c.maxWidth);
        std::vector<std::string> lines;
        for (const auto& line : result.lines) {
            lines.push_back(line.text);
        }
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_NEAR(result.size.width, c.size.width, 1e-9) << c.name;
        EXPECT_NEAR(result.size.height, c.size.height, 1e-9) << c.name;
    }
}

TEST(TextLayout, LineAndHeightLimitsTruncate) {
    // Each word is 20 points wide, so a width of 25 gives three lines. A limit of two cuts the
    // third off; a height of 30 does the same, as three lines would need 36.
    NSAttributedString text("aaaa bbbb cccc", system(10));
    TextLayoutResult two = TextLayout::layout(text, 25, 2);
    EXPECT_EQ(two.lines.size(), 2u);
    EXPECT_TRUE(two.truncated);
    CGRect bounded = boundingRectWithSize(text, CGSizeMake(25, 30));
    EXPECT_DOUBLE_EQ(bounded.size.height, 24);
}

TEST(NSAttributedString, RangesCountUTF16UnitsAndLaterRangesWin) {
    std::string text = "😀a高";
    EXPECT_EQ(unicode::utf16Length(text), 4u);
    NSAttributedString s(text, system(10));
    NSTextAttributes red;
    red.foregroundColor = UIColor::colorWithHexString("c5242b");
    // Units 0 and 1 are the emoji, 2 is "a" and 3 is the CJK character. Red sets no font, and
    // index 2 keeps its 10 points: adding attributes merges them and does not replace the whole
    // set.
    s.addAttributes(red, NSMakeRange(2, 2));
    NSTextAttributes big;
    big.font = UIFont::systemFontOfSize(20);
    s.addAttributes(big, NSMakeRange(3, 1));
    EXPECT_EQ(s.attributesAtIndex(1).foregroundColor, nullptr);
    EXPECT_EQ(s.attributesAtIndex(2).foregroundColor->hexString(), "#C5242B");
    EXPECT_EQ(s.attributesAtIndex(3).font->pointSize(), 20);
    EXPECT_EQ(s.attributesAtIndex(2).font->pointSize(), 10);
    EXPECT_EQ(unicode::findUTF16(text, "高"), 3u);
    EXPECT_EQ(unicode::substringUTF16(text, 2, 2), "a高");
}

TEST(UILabel, NaturalSizeAndWrappingHeightInsideAFittedCell) {
    auto single = std::make_shared<UILabel>();
    single->setFont(UIFont::systemFontOfSize(15));
    single->setText("暂时无法播放该视频");
    // Nine characters of 15 points make 135, and a 15-point line is 18 high.
    EXPECT_EQ(single->intrinsicContentSize(), CGSizeMake(135, 18));

    auto cell = std::make_shared<UIView>(CGRectMake(0, 0, 100, 44));
    auto body = std::make_shared<UILabel>();
    body->setFont(UIFont::systemFontOfSize(10));
    // Zero lifts the limit on lines, so the label may wrap.
    body->setNumberOfLines(0);
    body->setText("这是一条很长的评论内容");  // 11 characters of 10 points
    cell->addSubview(body);
    mas_makeConstraints(body, [&](MASConstraintMaker& make) {
        make.edges().equalTo(cell).insets(UIEdgeInsetsMake(5, 10, 5, 10));
    });
    // The width of 100 is binding, while the height of 0 is only a weak wish that the label's
    // constraints override.
    CGSize fitted = cell->systemLayoutSizeFittingSize(CGSizeMake(100, 0), UILayoutPriorityRequired,
                                                      UILayoutPriorityFittingSizeLevel);
    // 80 points of width hold 8 characters: two lines of 12 points, plus the insets.
    EXPECT_DOUBLE_EQ(fitted.height, 5 + 24 + 5);
}

TEST(TextLayout, InlinePicturesTakeTheRoomOfTheirImageOrBounds) {
    struct Case {
        const char* name;
        CGSize image;
        CGRect bounds;
        CGSize size;
    };
    // The letters "ab" and "c" take 15 points of width, the picture adds its own. A 40-point
    // picture stands on the baseline with 2.5 points of line below it, hence 42.5. With bounds at
    // y -4, 4 of the 16 points hang below the baseline and 12 rise above it, which covers the line
    // on both sides.
    const Case cases[] = {
        {"tall picture raises the line", {30, 40}, CGRectZero, {45, 42.5}},
        {"bounds win, lowered below the baseline", {30, 40}, CGRectMake(0, -4, 16, 16), {31, 16}},
        {"small picture fits the line", {8, 8}, CGRectZero, {23, 12}},
    };
    for (const auto& c : cases) {
        auto attachment = std::make_shared<NSTextAttachment>();
        attachment->image = UIImage::bitmap(c.image, 2);
        attachment->bounds = c.bounds;
        NSAttributedString text("ab", system(10));
        auto picture = NSAttributedString::attributedStringWithAttachment(attachment);
        picture.addAttributes(system(10), NSMakeRange(0, picture.length()));
        text.append(picture);
        text.append(NSAttributedString("c", system(10)));
        // The picture counts as one UTF-16 unit: 2 + 1 + 1.
        EXPECT_EQ(text.length(), 4u) << c.name;
        EXPECT_EQ(text.attributesAtIndex(2).attachment, attachment) << c.name;
        EXPECT_EQ(TextLayout::layout(text, 0).size, c.size) << c.name;
    }
}
