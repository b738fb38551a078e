/*
 * Checks the list cell that invites the reader to refresh, mainly that just the invitation part of
 * its text is highlighted. The label is made when the cell is loaded from its nib, and the cell
 * keeps only a weak pointer to it.
 */
#include "App/View/QVClickHereRefreshCell.h"

#include <gtest/gtest.h>

#include "platform/uikit/Unicode.h"

TEST(QVClickHereRefreshCell, HighlightsExactlyTheRefreshInvitation) {
    auto cell = QVClickHereRefreshCell::loadFromNib("refresh");
    // The content view owns the label, so the weak pointer has to be locked before use and can be
    // empty.
    auto label = cell->clickRefreshLabel.lock();
    ASSERT_TRUE(label);
    NSAttributedString text = label->attributedText();
    EXPECT_EQ(text.string(), "刚刚看到这里 点击刷新");
    std::string highlighted;
    for (size_t i = 0; i < text.length(); ++i) {
        NSTextAttributes attributes = text.attributesAtIndex(i);
        ASSERT_TRUE(attributes.foregroundColor && attributes.font) << i;
        if (attributes.foregroundColor->hexString() == "#DF3031") {
            EXPECT_EQ(*attributes.font, *UIFont::systemFontOfSize(14));
            // Collects the highlighted units into a string. Taking one unit at a time works
            // because each character of this text is a single UTF-16 unit.
            highlighted += unicode::substringUTF16(text.string(), i, 1);
        } else {
            EXPECT_EQ(attributes.foregroundColor->hexString(), "#444444") << i;
        }
    }
    EXPECT_EQ(highlighted, "点击刷新");
    EXPECT_EQ(label->backgroundColor()->hexString(), "#F3F3F3");
    EXPECT_EQ(cell->contentView()->backgroundColor()->hexString(), "#F3F3F3");
    EXPECT_EQ(label->superview(), cell->contentView());
}

TEST(QVClickHereRefreshCell, StartsWithoutALabel) {
    auto cell = std::make_shared<QVClickHereRefreshCell>();
    EXPECT_TRUE(cell->clickRefreshLabel.expired());
    // Waking a cell that was not loaded from the nib must cope with the missing label and must not
    // create one.
    cell->awakeFromNib();
    EXPECT_TRUE(cell->contentView()->subviews().empty());
}
