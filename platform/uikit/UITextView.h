#pragma once
// A scrolling multi-line text input: text, font and colour, insets, keyboard and return key kinds, and a
// delegate asked before editing begins or ends and before every change (the return key inserts "\n", so
// the delegate sees it). Its content size follows the text. Tests type with insertText / typeText /
// deleteBackward / pressReturn.

#include <memory>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"

class UITextView;

// Posted (object: the text view) after the user changed the text.
inline const std::string UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

class UITextViewDelegate : public UIScrollViewDelegate {
  public:
    virtual bool textViewShouldBeginEditing(UITextView& textView) {
        (void)textView;
        return true;
    }
    virtual void textViewDidBeginEditing(UITextView& textView) { (void)textView; }
    virtual bool textViewShouldEndEditing(UITextView& textView) {
        (void)textView;
        return true;
    }
    virtual void textViewDidEndEditing(UITextView& textView) { (void)textView; }
    // `range` counts UTF-16 units.
    virtual bool textViewShouldChangeTextInRange(UITextView& textView, NSRange range,
                                                 const std::string& text) {
        (void)textView;
        (void)range;
        (void)text;
        return true;
    }
    virtual void textViewDidChange(UITextView& textView) { (void)textView; }
    virtual void textViewDidChangeSelection(UITextView& textView) { (void)textView; }
};

class UITextView : public UIScrollView {
  public:
    explicit UITextView(CGRect frame = CGRectZero);
    std::string className() const override { return "UITextView"; }
    std::string debugText() const override { return text_; }
    std::string debugState() const override;

    const std::string& text() const { return text_; }
    // Sets the text in code: no delegate question; the caret goes to the end.
    void setText(const std::string& text);
    UIFontPtr font() const { return font_; }
    void setFont(UIFontPtr font);
    UIColorPtr textColor;
    NSTextAlignment textAlignment = NSTextAlignment::Left;
    bool editable = true;
    bool selectable = true;
    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(const UIEdgeInsets& inset);
    UIKeyboardType keyboardType = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType = UIReturnKeyType::Default;
    bool enablesReturnKeyAutomatically = false;
    // The text view's delegate; it also hears the scroll view's calls.
    std::weak_ptr<UITextViewDelegate> textViewDelegate() const { return textDelegate_; }
    void setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate);

    NSRange selectedRange() const { return selection_; }
    // Where the caret stands (at the selection's end), one line high, in the content's coordinates.
    CGRect caretRect() const;
    void setSelectedRange(NSRange range);
    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return editable || selectable; }
    bool takesKeyboardInput() const override { return editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    bool insertText(const std::string& text);
    void typeText(const std::string& text);
    bool deleteBackward();
    // Inserts "\n", as the return key of a text view does.
    bool pressReturn() { return insertText("\n"); }

    void setFrame(const CGRect& frame) override;
    void touchesEnded(const UITouchSet& touches) override;

    // Space kept free at each side of every line.
    static constexpr double kLineFragmentPadding = 5;

  private:
    bool replace(NSRange range, const std::string& replacement);
    void updateContentSize();
    TextLayoutResult layoutOf(const std::string& text) const;

    std::string text_;
    UIFontPtr font_;
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
    NSRange selection_;
    bool editing_ = false;
    std::weak_ptr<UITextViewDelegate> textDelegate_;
};

using UITextViewPtr = std::shared_ptr<UITextView>;
