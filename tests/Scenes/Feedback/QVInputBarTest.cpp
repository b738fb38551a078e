// The feedback input bar typed into as a user does: the return key sends, the bar grows to its limit.
#include <gtest/gtest.h>

#include "Scenes/Feedback/QVInputBar.h"

namespace {

// Drives the input bar through its text view with typed text, return presses and direct inserts,
// then checks what the bar reports and how it resizes. The owner class is the bar's delegate: it
// records sent texts and reported frames, and keeps the completion instead of running it, so a
// test decides when a send counts as finished.
class InputBarOwner : public QVInputBarDelegate {
  public:
    void inputBarSendMessage(QVInputBar&, const std::string& text, std::function<void()> complete) override {
        sent.push_back(text);
        completion = std::move(complete);
    }
    void inputBarFrameChanged(QVInputBar& bar) override { frames.push_back(bar.frame()); }
    std::vector<std::string> sent;
    std::vector<CGRect> frames;
    std::function<void()> completion;
};

TEST(QVInputBarTest, ReturnSendsTheTextAndEmptiesTheField) {
    auto bar = QVInputBar::make();
    auto owner = std::make_shared<InputBarOwner>();
    bar->delegate = owner;
    bar->textView->becomeFirstResponder();
    EXPECT_TRUE(bar->placeHolderView->isHidden());
    bar->textView->typeText("abc");
    bar->textView->pressReturn();
    ASSERT_EQ(owner->sent, std::vector<std::string>{"abc"});
    // The owner has not run the completion yet, so the send itself empties the field.
    EXPECT_EQ(bar->textView->text(), "");

    bar->textView->insertText("a\nb");
    EXPECT_EQ(bar->textView->text(), "a\nb") << "only a lone line break sends";
    EXPECT_EQ(owner->sent.size(), 1u);
    // The late completion empties the field again, here of the "a\nb" inserted after the send.
    owner->completion();
    EXPECT_EQ(bar->textView->text(), "");

    bar->delegate.reset();
    bar->textView->typeText("x");
    bar->textView->pressReturn();
    EXPECT_EQ(bar->textView->text(), "") << "without an owner the key still empties the field";
}

TEST(QVInputBarTest, GrowsLineByLineUpToThreeLinesAndShrinksBack) {
    auto bar = QVInputBar::make();
    // The bottom edge starts at 500 + 50 = 550. Growing to 76 must therefore move the origin up to
    // 474.
    bar->setFrame(CGRect{0, 500, bar->frame().size.width, 50});
    auto owner = std::make_shared<InputBarOwner>();
    bar->delegate = owner;
    bar->textView->becomeFirstResponder();
    bar->textView->typeText("1");
    EXPECT_TRUE(owner->frames.size() <= 1u);
    for (int i = 2; i <= 6; ++i) {
        bar->textView->insertText(" ");
        // The caret goes to the end so that each run of 200 letters is appended after the space.
        bar->textView->setSelectedRange(NSRange{bar->textView->text().size(), 0});
        bar->textView->insertText(std::string(200, 'w'));
    }
    EXPECT_EQ(bar->textView->frame().size.height, 63);
    EXPECT_EQ(bar->frame().size.height, 76);
    EXPECT_EQ(bar->frame().origin.y + bar->frame().size.height, 550) << "the bottom edge stays";
    // With the whole text selected, the insert replaces it and leaves one short line.
    bar->textView->setSelectedRange(NSRange{0, bar->textView->text().size()});
    bar->textView->insertText("1");
    EXPECT_EQ(bar->textView->frame().size.height, 37);
    EXPECT_EQ(bar->frame().size.height, 50);
    // Neighbouring reports are compared, so zero or one report passes without a check.
    for (std::size_t i = 1; i < owner->frames.size(); ++i) {
        EXPECT_NE(owner->frames[i], owner->frames[i - 1]) << "one report per change of frame";
    }
}

TEST(QVInputBarTest, OneLineLimitNeverGrows) {
    auto bar = QVInputBar::make();
    bar->setMaxTextLine(1);
    EXPECT_EQ(bar->maxTextHeight, 37);
    bar->textView->becomeFirstResponder();
    bar->textView->insertText(std::string(1000, 'w'));
    EXPECT_EQ(bar->frame().size.height, 50);
}

}  // namespace
