/*
 * Drives text fields and text views by touch, typing and direct calls, and compares what their
 * delegates heard with the text that resulted. The listeners record calls in order and can refuse
 * an edit, a return or the end of editing. The fixture shows the window before a test and ends
 * editing after it. A field takes text only once it is first responder, and the ranges its
 * delegate gets count UTF-16 units.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UITouchInjector.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

class FieldListener : public UITextFieldDelegate {
  public:
    std::vector<std::string> calls;
    std::vector<std::pair<NSRange, std::string>> changes;
    size_t maxLength = 100;
    bool mayEnd = true;
    bool textFieldShouldBeginEditing(UITextField&) override {
        calls.push_back("should-begin");
        return true;
    }
    void textFieldDidBeginEditing(UITextField&) override { calls.push_back("did-begin"); }
    bool textFieldShouldEndEditing(UITextField&) override {
        // Logged before the answer is given, so a refused attempt leaves "should-end" in the list
        // with no "did-end" after it.
        calls.push_back("should-end");
        return mayEnd;
    }
    void textFieldDidEndEditing(UITextField&) override { calls.push_back("did-end"); }
    bool textFieldShouldChangeCharactersInRange(UITextField& field, NSRange range,
                                                const std::string& replacement) override {
        changes.push_back({range, replacement});
        // The field still holds the old text here, so the length after the edit has to be worked
        // out. With a limit of 7, adding "1234567" to "a" gives 1 - 0 + 7 = 8 and is refused.
        return field.text().size() - range.length + replacement.size() <= maxLength;
    }
    bool textFieldShouldReturn(UITextField&) override {
        calls.push_back("return");
        return true;
    }
    bool textFieldShouldClear(UITextField&) override {
        calls.push_back("clear");
        return true;
    }
};

class ViewListener : public UITextViewDelegate {
  public:
    std::vector<std::string> texts;
    std::string sent;
    bool textViewShouldChangeTextInRange(UITextView& view, NSRange, const std::string& text) override {
        // A chat bar sends on return instead of inserting a line break.
        if (text == "\n") {
            sent = view.text();
            // Refusing the break leaves the text as it was, so textViewDidChange does not follow
            // and texts gains no entry.
            return false;
        }
        return true;
    }
    void textViewDidChange(UITextView& view) override { texts.push_back(view.text()); }
};

class TextInput : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->setHidden(false);
    }
    void TearDown() override {
        // The first responder is found through a static call and not through one window, so
        // editing ends here, while the window still exists.
        window->endEditing(true);
        WindowTest::TearDown();
    }
};

}  // namespace

TEST_F(TextInput, FieldAsksItsDelegateAboutEveryEditInUTF16Ranges) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
    window->addSubview(field);
    auto listener = std::make_shared<FieldListener>();
    listener->maxLength = 7;
    field->delegate = listener;
    field->clearButtonMode = UITextFieldViewMode::WhileEditing;
    int notices = 0;
    // Only changes of this field are counted. The block writes to a local variable, so the
    // observer is removed at the end of the test.
    auto token = NotificationCenter::defaultCenter().addObserverForName(
        UITextFieldTextDidChangeNotification, field, [&notices](const Notification&) { ++notices; });

    // Not first responder yet, so the text is refused. The delegate is not asked either: the three
    // changes counted below are the three typed characters.
    EXPECT_FALSE(field->insertText("x"));
    EXPECT_TRUE(UITouchInjector::tap(field));
    EXPECT_TRUE(field->isFirstResponder());
    field->typeText("a😀b");
    EXPECT_EQ(field->text(), "a😀b");
    // The emoji takes two UTF-16 units, so "b" went in at 3.
    ASSERT_EQ(listener->changes.size(), 3u);
    EXPECT_EQ(listener->changes[2].first, NSMakeRange(3, 0));
    EXPECT_TRUE(field->deleteBackward());
    // The second delete takes the whole emoji, which is the range at 1 with length 2, and never
    // half of its pair.
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(listener->changes.back().first, NSMakeRange(1, 2));
    EXPECT_EQ(field->text(), "a");
    // The delegate's limit of 7 bytes refuses what would pass it.
    EXPECT_FALSE(field->insertText("1234567"));
    EXPECT_EQ(field->text(), "a");
    // Three typed characters and two deletions; the refused insertion posts nothing.
    EXPECT_EQ(notices, 5);

    EXPECT_TRUE(field->isClearButtonVisible());
    EXPECT_TRUE(field->pressClearButton());
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->pressReturn());

    listener->mayEnd = false;
    EXPECT_FALSE(field->resignFirstResponder());
    listener->mayEnd = true;
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // A true answer to "return" does not end editing. The first "should-end" is the refused
    // attempt, the second the one that went through.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"should-begin", "did-begin", "clear", "return",
                                                         "should-end", "should-end", "did-end"}));
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(TextInput, OneFirstResponderAtATimeAndSecureTextStaysHiddenInDumps) {
    auto name = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 30));
    auto password = std::make_shared<UITextField>(CGRectMake(0, 40, 100, 30));
    password->secureTextEntry = true;
    window->addSubview(name);
    window->addSubview(password);
    EXPECT_TRUE(name->becomeFirstResponder());
    // Taking over is enough to end editing in the other field; nobody resigns it by hand.
    EXPECT_TRUE(password->becomeFirstResponder());
    EXPECT_FALSE(name->isEditing());
    password->typeText("pw12");
    EXPECT_EQ(password->text(), "pw12");
    // The dump shows one dot for each of the four characters, while text() still gives the real
    // ones.
    EXPECT_EQ(password->recursiveDescription(), "UITextField (0 40; 100 x 30) text=\"••••\" editing\n");
    EXPECT_TRUE(window->endEditing(false));
    EXPECT_EQ(UIView::currentFirstResponder(), nullptr);
}

TEST_F(TextInput, TextViewHandsReturnToItsDelegateAndGrowsItsContent) {
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 200, 40));
    window->addSubview(view);
    auto listener = std::make_shared<ViewListener>();
    view->setDelegate(listener);
    view->setFont(UIFont::systemFontOfSize(10));
    // Measured after the font is set and while the view is empty, so the growth checked at the end
    // comes from the text alone.
    double oneLine = view->contentSize().height;
    ASSERT_TRUE(view->becomeFirstResponder());
    view->typeText("你好");
    EXPECT_FALSE(view->pressReturn());
    EXPECT_EQ(listener->sent, "你好");
    EXPECT_EQ(view->text(), "你好");
    EXPECT_EQ(listener->texts, (std::vector<std::string>{"你", "你好"}));
    // 40 CJK characters at 10 points do not fit in one 180-point line.
    std::string longText;
    for (int i = 0; i < 40; ++i) {
        longText += "好";
    }
    view->setText(longText);
    EXPECT_GT(view->contentSize().height, oneLine);
}

TEST_F(TextInput, TextViewCaretStandsAtTheSelectionsEndLineByLine) {
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 200, 40));
    view->setFont(UIFont::systemFontOfSize(10));
    double top = view->textContainerInset().top;
    // Even without text the caret has a place and a full line's height; its x is the line start
    // the later checks compare with.
    auto empty = view->caretRect();
    EXPECT_DOUBLE_EQ(empty.origin.y, top);
    EXPECT_DOUBLE_EQ(empty.size.height, view->font()->lineHeight());
    view->setText("好好");
    EXPECT_GT(view->caretRect().origin.x, empty.origin.x);
    EXPECT_DOUBLE_EQ(view->caretRect().origin.y, top);
    view->setText("好好\n");
    EXPECT_DOUBLE_EQ(view->caretRect().origin.x, empty.origin.x) << "a line break opens the next line";
    EXPECT_GT(view->caretRect().origin.y, top);
    std::string longText;
    // 60 characters of 10 points need 600 points, far more than the view's width, so the text
    // wraps over several lines.
    for (int i = 0; i < 60; ++i) {
        longText += "好";
    }
    view->setText(longText);
    EXPECT_NEAR(CGRectGetMaxY(view->caretRect()),
                view->contentSize().height - view->textContainerInset().bottom, 1)
        << "at the end of wrapped text the caret is on the last line";
    // Only the selection moves here. The caret follows it back to the first line although the text
    // is unchanged.
    view->setSelectedRange({0, 0});
    EXPECT_DOUBLE_EQ(view->caretRect().origin.y, top);
}
