#pragma once
// A one-line text input: text and placeholder, keyboard and return key kinds, clear button, secure entry,
// side views, and a delegate asked before editing begins or ends and before every change. Tests type into
// it with insertText / typeText / deleteBackward / pressReturn / pressClearButton, as the keyboard would.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"

class UITextField;

// Posted (object: the field) after the user changed the text.
inline const std::string UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

enum class UIKeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad,
    Twitter,
    WebSearch
};
enum class UIReturnKeyType {
    Default,
    Go,
    Google,
    Join,
    Next,
    Route,
    Search,
    Send,
    Yahoo,
    Done,
    EmergencyCall
};
enum class UITextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class UITextBorderStyle { None, Line, Bezel, RoundedRect };

class UITextFieldDelegate {
  public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField& field) {
        (void)field;
        return true;
    }
    virtual void textFieldDidBeginEditing(UITextField& field) { (void)field; }
    virtual bool textFieldShouldEndEditing(UITextField& field) {
        (void)field;
        return true;
    }
    virtual void textFieldDidEndEditing(UITextField& field) { (void)field; }
    // `range` counts UTF-16 units.
    virtual bool textFieldShouldChangeCharactersInRange(UITextField& field, NSRange range,
                                                        const std::string& replacement) {
        (void)field;
        (void)range;
        (void)replacement;
        return true;
    }
    virtual bool textFieldShouldClear(UITextField& field) {
        (void)field;
        return true;
    }
    virtual bool textFieldShouldReturn(UITextField& field) {
        (void)field;
        return true;
    }
};

class UITextField : public UIControl {
  public:
    explicit UITextField(CGRect frame = CGRectZero);
    std::string className() const override { return "UITextField"; }
    // Secure text shows as bullets, in dumps too.
    std::string debugText() const override;
    std::string debugState() const override;

    const std::string& text() const { return text_; }
    // Sets the text in code: no delegate question, no change events; the caret goes to the end.
    void setText(const std::string& text);
    std::string placeholder;
    std::optional<NSAttributedString> attributedPlaceholder;
    UIFontPtr font;
    UIColorPtr textColor;
    NSTextAlignment textAlignment = NSTextAlignment::Left;
    UITextBorderStyle borderStyle = UITextBorderStyle::None;
    UIKeyboardType keyboardType = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType = UIReturnKeyType::Default;
    bool enablesReturnKeyAutomatically = false;
    bool secureTextEntry = false;
    bool clearsOnBeginEditing = false;
    UITextFieldViewMode clearButtonMode = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> leftView;
    UITextFieldViewMode leftViewMode = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> rightView;
    UITextFieldViewMode rightViewMode = UITextFieldViewMode::Never;
    std::weak_ptr<UITextFieldDelegate> delegate;

    // UTF-16 range of the selection; empty at the caret.
    NSRange selectedRange() const { return selection_; }
    void setSelectedRange(NSRange range);
    bool isEditing() const { return editing_; }
    bool isClearButtonVisible() const;
    bool isLeftViewVisible() const { return visible(leftViewMode) && leftView; }
    bool isRightViewVisible() const { return visible(rightViewMode) && rightView; }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool takesKeyboardInput() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Keyboard input; each returns whether the text changed (the field must be editing).
    bool insertText(const std::string& text);
    // One insertText per character.
    void typeText(const std::string& text);
    bool deleteBackward();
    // The return key: asks the delegate; answered yes, sends EditingDidEndOnExit.
    bool pressReturn();
    bool pressClearButton();

    // A tap inside starts editing.
    void endTrackingWithTouch(UITouch* touch) override;

  private:
    bool visible(UITextFieldViewMode mode) const;
    bool replace(NSRange range, const std::string& replacement);

    std::string text_;
    NSRange selection_;
    bool editing_ = false;
};

using UITextFieldPtr = std::shared_ptr<UITextField>;
