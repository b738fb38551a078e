#include "platform/uikit/UITextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/TextEditing.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/Unicode.h"

UITextField::UITextField(CGRect frame)
    : UIControl(frame), font(UIFont::systemFontOfSize(17)), textColor(UIColor::blackColor()) {}

void UITextField::setText(const std::string& text) {
    text_ = text;
    selection_ = {unicode::utf16Length(text_), 0};
}

void UITextField::setSelectedRange(NSRange range) {
    selection_ = TextEditing::clamped(text_, range);
}

bool UITextField::visible(UITextFieldViewMode mode) const {
    switch (mode) {
        case UITextFieldViewMode::Never:
            return false;
        case UITextFieldViewMode::WhileEditing:
            return editing_;
        case UITextFieldViewMode::UnlessEditing:
            return !editing_;
        case UITextFieldViewMode::Always:
            return true;
    }
    return false;
}

bool UITextField::isClearButtonVisible() const {
    return !text_.empty() && visible(clearButtonMode);
}

bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    auto listener = delegate.lock();
    if (!canBecomeFirstResponder() || (listener && !listener->textFieldShouldBeginEditing(*this))) {
        return false;
    }
    if (!UIControl::becomeFirstResponder()) {
        return false;
    }
    editing_ = true;
    if (clearsOnBeginEditing) {
        setText({});
    }
    if (listener) {
        listener->textFieldDidBeginEditing(*this);
    }
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    UIKeyboard::shared().show();
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    auto listener = delegate.lock();
    if (listener && !listener->textFieldShouldEndEditing(*this)) {
        return false;
    }
    UIControl::resignFirstResponder();
    editing_ = false;
    if (listener) {
        listener->textFieldDidEndEditing(*this);
    }
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    UIKeyboard::shared().hide();
    return true;
}

bool UITextField::replace(NSRange range, const std::string& replacement) {
    if (!editing_) {
        return false;
    }
    range = TextEditing::clamped(text_, range);
    auto listener = delegate.lock();
    if (listener && !listener->textFieldShouldChangeCharactersInRange(*this, range, replacement)) {
        return false;
    }
    text_ = TextEditing::replacing(text_, range, replacement);
    selection_ = {range.location + unicode::utf16Length(replacement), 0};
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                             shared_from_this());
    return true;
}

bool UITextField::insertText(const std::string& text) {
    return replace(selection_, text);
}

void UITextField::typeText(const std::string& text) {
    for (char32_t c : unicode::decode(text)) {
        insertText(unicode::encode(c));
    }
}

bool UITextField::deleteBackward() {
    NSRange range = TextEditing::backwardRange(text_, selection_);
    return range.length > 0 && replace(range, {});
}

bool UITextField::pressReturn() {
    if (!editing_) {
        return false;
    }
    auto listener = delegate.lock();
    if (listener && !listener->textFieldShouldReturn(*this)) {
        return false;
    }
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    return true;
}

bool UITextField::pressClearButton() {
    if (!isClearButtonVisible()) {
        return false;
    }
    auto listener = delegate.lock();
    if (listener && !listener->textFieldShouldClear(*this)) {
        return false;
    }
    setText({});
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                             shared_from_this());
    return true;
}

void UITextField::endTrackingWithTouch(UITouch* touch) {
    if (touch && isInsideWithSlop(touch->locationInView(this))) {
        becomeFirstResponder();
    }
}

std::string UITextField::debugText() const {
    if (!secureTextEntry) {
        return text_;
    }
    std::string bullets;
    for (size_t i = 0, n = unicode::decode(text_).size(); i < n; ++i) {
        bullets += "\u2022";
    }
    return bullets;
}

std::string UITextField::debugState() const {
    std::string flags = UIControl::debugState();
    if (editing_) {
        flags = flags.empty() ? "editing" : "editing " + flags;
    }
    return flags;
}
