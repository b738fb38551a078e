/*
 * Moves the first responder between a text field, a text view and a plain view, and checks what
 * the shared keyboard posts and when. The fixture writes the field's delegate calls and the
 * keyboard's notifications into one log, so their order relative to each other can be compared.
 * Tests advance the main run loop by hand to reach the notifications that follow the animation.
 * The final test needs no window and checks how frames are read from a notification's user info.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "tests/platform/uikit/WindowTest.h"

namespace {

// A view that takes the first responder without any text input.
class MenuTarget : public UIView {
  public:
    bool canBecomeFirstResponder() const override { return true; }
};

class Log : public UITextFieldDelegate {
  public:
    std::vector<std::string> lines;
    void textFieldDidBeginEditing(UITextField&) override { lines.push_back("did-begin"); }
    void textFieldDidEndEditing(UITextField&) override { lines.push_back("did-end"); }
};

class Keyboard : public WindowTest {
  protected:
    // Order matters: a responder left from before resigns and the keyboard is reset ahead of the
    // observers being added, so none of that cleanup reaches the new log.
    void SetUp() override {
        WindowTest::SetUp();
        // A height of 667 fixes the positions the tests expect: a 216-point keyboard has its top
        // at 667 - 216 = 451 when up and at 667 when down.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        if (auto current = UIView::currentFirstResponder()) {
            current->resignFirstResponder();
        }
        UIKeyboard::shared().reset();
        log = std::make_shared<Log>();
        for (const auto& name :
             {UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification,
              UIKeyboardDidShowNotification, UIKeyboardWillHideNotification, UIKeyboardDidHideNotification}) {
            NotificationCenter::defaultCenter().addObserver(this, name, {}, [this](const Notification& note) {
                auto end = UIKeyboard::rectFromUserInfo(note.userInfo(), UIKeyboardFrameEndUserInfoKey);
                // Leaves the callback before `end` is read when the frame is missing; the test
                // itself runs on and is marked as failed.
                ASSERT_TRUE(end);
                // Drops the ten letters of "UIKeyboard" from the name, giving lines such as
                // "WillShowNotification y=451".
                log->lines.push_back(note.name().substr(10) + " y=" + std::to_string(int(end->origin.y)));
                // Height, duration and curve are checked on every notification observed, hiding
                // ones included: the keyboard slides below the screen at full height rather than
                // shrinking.
                EXPECT_EQ(end->size.height, 216);
                EXPECT_EQ(note.userInfo().at(UIKeyboardAnimationDurationUserInfoKey).get<double>(), 0.25);
                EXPECT_EQ(note.userInfo().at(UIKeyboardAnimationCurveUserInfoKey).get<long>(), 7);
            });
        }
        field = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 30));
        field->delegate = log;
        // The text view gets no delegate, so its editing leaves no line in the log, unlike the
        // field's.
        textView = std::make_shared<UITextView>(CGRectMake(0, 40, 100, 100));
        target = std::make_shared<MenuTarget>();
        for (const auto& view : std::vector<UIViewPtr>{field, textView, target}) {
            window->addSubview(view);
        }
    }
    // The observers go first, so a hide caused by `endEditing` is neither logged nor checked.
    // Editing ends while the window still exists, before the base class tears down.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        window->endEditing(true);
        UIKeyboard::shared().reset();
        WindowTest::TearDown();
    }
    using Lines = std::vector<std::string>;

    std::shared_ptr<Log> log;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UITextView> textView;
    std::shared_ptr<MenuTarget> target;
};

}  // namespace

TEST_F(Keyboard, ComesUpWithTheFirstTextInputAndStaysWhileInputsHandOver) {
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(log->lines,
              (Lines{"did-begin", "WillChangeFrameNotification y=451", "WillShowNotification y=451"}));
    EXPECT_TRUE(UIKeyboard::shared().isVisible());
    // 0.3 is just past the 0.25 animation, after which the did-show notification is due.
    RunLoop::main().advance(0.3);
    EXPECT_EQ(log->lines.back(), "DidShowNotification y=451");

    log->lines.clear();
    ASSERT_TRUE(textView->becomeFirstResponder());
    RunLoop::main().advance(0.3);
    // One text input takes over from another: the field's end is logged, but the keyboard posts
    // nothing, even once an animation's time has passed.
    EXPECT_EQ(log->lines, (Lines{"did-end"}));

    // A responder without text input sends it down.
    ASSERT_TRUE(target->becomeFirstResponder());
    // The log was not cleared after the hand-over, so "did-end" is still the field's line from
    // that step.
    EXPECT_EQ(log->lines,
              (Lines{"did-end", "WillChangeFrameNotification y=667", "WillHideNotification y=667"}));
    RunLoop::main().advance(0.3);
    EXPECT_EQ(log->lines.back(), "DidHideNotification y=667");
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
}

TEST_F(Keyboard, ResigningOrForcedEndEditingHidesAndAQuickHideSkipsDidShow) {
    field->becomeFirstResponder();
    // Resigns before the clock has moved. The did-show still pending must then be dropped, and the
    // expected lines go from will-show to the hide without it.
    field->resignFirstResponder();
    RunLoop::main().advance(1);
    EXPECT_EQ(log->lines, (Lines{"did-begin", "WillChangeFrameNotification y=451",
                                 "WillShowNotification y=451", "did-end", "WillChangeFrameNotification y=667",
                                 "WillHideNotification y=667", "DidHideNotification y=667"}));

    log->lines.clear();
    textView->editable = false;
    textView->becomeFirstResponder();
    EXPECT_TRUE(log->lines.empty());  // a read-only text view brings up no keyboard
    textView->editable = true;
    // The text view became first responder while read-only, so it resigns and takes the role again
    // to bring the keyboard up as an editable view.
    textView->resignFirstResponder();
    textView->becomeFirstResponder();
    window->endEditing(true);
    RunLoop::main().advance(1);
    EXPECT_EQ(log->lines, (Lines{"WillChangeFrameNotification y=451", "WillShowNotification y=451",
                                 "WillChangeFrameNotification y=667", "WillHideNotification y=667",
                                 "DidHideNotification y=667"}));
}

// A page whose field is being edited leaves the window (a push takes its view away): the field stops
// editing and the keyboard goes down with it.
TEST_F(Keyboard, AFirstResponderThatLeavesTheWindowResignsAndTakesTheKeyboardDown) {
    struct Case {
        const char* name;
        bool intoAnOffscreenView;
    };
    for (const Case& c : {Case{"removed", false}, Case{"moved out of the window", true}}) {
        auto page = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
        auto pageField = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 30));
        pageField->delegate = log;
        page->addSubview(pageField);
        window->addSubview(page);
        ASSERT_TRUE(pageField->becomeFirstResponder()) << c.name;
        RunLoop::main().advance(0.3);
        // Showing has finished by now; clearing here leaves the log with just what leaving the
        // window causes.
        log->lines.clear();
        auto offscreen = std::make_shared<UIView>();
        if (c.intoAnOffscreenView) {
            // Adding the page to another parent takes it out of the window without an explicit
            // removal. In both cases it is the field's superview that moves, not the field itself.
            offscreen->addSubview(page);
        } else {
            page->removeFromSuperview();
        }
        EXPECT_FALSE(pageField->isFirstResponder()) << c.name;
        EXPECT_FALSE(pageField->isEditing()) << c.name;
        // The keyboard counts as hidden at once, although its did-hide notification does not come
        // until the clock advances.
        EXPECT_FALSE(UIKeyboard::shared().isVisible()) << c.name;
        RunLoop::main().advance(0.3);
        EXPECT_EQ(log->lines, (Lines{"did-end", "WillChangeFrameNotification y=667",
                                     "WillHideNotification y=667", "DidHideNotification y=667"}))
            << c.name;
    }
}

TEST(KeyboardUserInfo, MissingOrMalformedFramesReadAsNothing) {
    // "b" has its y as a string, which must not be converted to a number, and "c" is no object at
    // all. Both read as nothing, as do an absent key and a null user info.
    nlohmann::json info = {{"a", {{"x", 0}, {"y", 451}, {"width", 375}, {"height", 216}}},
                           {"b", {{"x", 0}, {"y", "451"}, {"width", 375}, {"height", 216}}},
                           {"c", 3}};
    EXPECT_EQ(UIKeyboard::rectFromUserInfo(info, "a"), CGRectMake(0, 451, 375, 216));
    for (const char* key : {"b", "c", "missing"}) {
        EXPECT_FALSE(UIKeyboard::rectFromUserInfo(info, key)) << key;
    }
    EXPECT_FALSE(UIKeyboard::rectFromUserInfo(nullptr, "a"));
}
