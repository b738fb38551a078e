/*
 * Checks a label that colours one part of its text, by turning the attributed text into a string
 * of letters that can be compared at a glance. Positions count UTF-16 units, as the attributed
 * string does, not bytes or visible characters. The cases cover a match at the start, at the end,
 * none at all, and empty input.
 */
#include "App/View/HighLightLabel.h"

#include <gtest/gtest.h>

namespace {

const UIColorPtr grey = UIColor::colorWithHexString("999999");
const UIColorPtr red = UIColor::colorWithHexString("c5242b");

// "a" for every UTF-16 unit in the base colour, "H" for the highlight colour, "?" otherwise; also checks
// the font of each unit.
std::string colourMap(const UILabel& label) {
    NSAttributedString text = label.attributedText();
    std::string map;
    for (size_t i = 0; i < text.length(); ++i) {
        NSTextAttributes attributes = text.attributesAtIndex(i);
        // The font is checked for each unit, highlighted or not, so colouring must not lose the 15
        // point size.
        EXPECT_TRUE(attributes.font && *attributes.font == *UIFont::systemFontOfSize(15)) << i;
        if (attributes.foregroundColor && *attributes.foregroundColor == *red) {
            map += 'H';
        } else if (attributes.foregroundColor && *attributes.foregroundColor == *grey) {
            map += 'a';
        } else {
            map += '?';
        }
    }
    return map;
}

}  // namespace

// The search is case sensitive, so "ab" is not found in "Ab", and a text without a match is shown
// wholly in the base colour. In "ab-ab" only units 0 and 1 are coloured.
TEST(HighLightLabel, ColoursTheFirstOccurrenceOnly) {
    struct Case {
        std::string all;
        std::string highLight;
        std::string map;
    };
    for (const Case& c : {
             Case{"张三回复了你的评论", "张三", "HHaaaaaaa"},
             Case{"ab-ab", "ab", "HHaaa"},
             Case{"reply to Lee", "Lee", "aaaaaaaaaHHH"},
             Case{"no match here", "xyz", "aaaaaaaaaaaaa"},
             Case{"Ab", "ab", "aa"},
             // An emoji takes two UTF-16 units, so the highlight starts at unit 2.
             Case{"😀李四赞了", "李四", "aaHHaa"},
         }) {
        auto label = HighLightLabel::create(CGRectMake(0, 0, 200, 20), c.all, c.highLight, grey, red);
        EXPECT_EQ(label->attributedText().string(), c.all);
        EXPECT_EQ(colourMap(*label), c.map) << c.all;
    }
}

TEST(HighLightLabel, EmptyTextsLeaveTheLabelAsItWas) {
    auto label = std::make_shared<HighLightLabel>();
    EXPECT_EQ(label->text(), "");
    label->setText("old");
    label->setupStr("", "x", grey, red);
    EXPECT_EQ(label->text(), "old");
    label->setupStr("new text", "", grey, red);
    EXPECT_EQ(label->text(), "old");
    // The full string is stored even though the empty highlight keeps the visible text from
    // changing, so allStr and the shown text can differ after such a call.
    EXPECT_EQ(label->allStr, "new text");

    // A later call with both texts filled works normally: "from " is 5 units and "Zhao" 4, hence
    // five a and four H.
    label->setupStr("from Zhao", "Zhao", grey, red);
    EXPECT_EQ(label->text(), "from Zhao");
    EXPECT_EQ(colourMap(*label), "aaaaaHHHH");
}
