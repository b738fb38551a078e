/*
 * Checks which UTF-16 units of a title the marks \x01 and \x02 cause to be coloured. A helper
 * collects the coloured offsets and checks colour and font size on the way.
 */
#include "Scenes/Search/QVSearchRedCharsManager.h"

#include <gtest/gtest.h>

namespace {

// The UTF-16 offsets that carry the highlight colour.
std::vector<size_t> redOffsetsOf(const NSAttributedString& text) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i < text.length(); ++i) {
        auto attributes = text.attributesAtIndex(i);
        if (attributes.foregroundColor) {
            EXPECT_EQ(*attributes.foregroundColor, *UIColor::colorWithHexString("c5242b"));
            EXPECT_EQ(attributes.font->pointSize(), 15);
            offsets.push_back(i);
        }
    }
    return offsets;
}

TEST(SearchRedChars, ColoursFromEachStartMarkUpToTheNextEndMarkInUtf16Units) {
    struct Case {
        const char* title;
        std::vector<size_t> red;
    };
    // The marks stay in the text and take one unit each. In the first case a is 0, \x01 is 1, b is
    // 2, c is 3 and \x02 is 4, so the range includes the start mark and stops before the end mark.
    // A start mark with no end mark colours nothing.
    const Case cases[] = {
        {"a\x01"
         "bc\x02"
         "d",
         {1, 2, 3}},
        {"a\x01"
         "bc",
         {}},
        {"\x02"
         "a\x01"
         "b\x02",
         {2, 3}},
        {"\x01"
         "a\x02"
         "-\x01"
         "b\x02",
         {0, 1, 4, 5}},
        // Characters outside the basic plane take two units each, and the coloured range takes both.
        {"😀\x01"
         "🎤长\x02"
         "😀",
         {2, 3, 4, 5}},
        {"长歌", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto text = QVSearchRedCharsManager::attributedTitle(std::string(c.title));
        EXPECT_EQ(text.string(), c.title);
        EXPECT_EQ(redOffsetsOf(text), c.red);
    }
    EXPECT_EQ(QVSearchRedCharsManager::attributedTitle(std::nullopt).length(), 0u);
}

}  // namespace
