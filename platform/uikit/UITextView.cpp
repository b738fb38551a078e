/*
 * Keeps the text, a selection counted in UTF-16 units and a content size that is measured again
 * after a change of text, font, inset or frame. Typed, deleted and return-key input all goes
 * through replace(), which asks the delegate, edits, places the caret, measures and then announces
 * the change. setText() skips both the question and the announcement. becomeFirstResponder() opens
 * the editing span and resignFirstResponder() closes it; outside it replace() refuses input.
 */
#include "platform/uikit/UITextView.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/TextEditing.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/Unicode.h"

UITextView::UITextView(CGRect frame)
    : UIScrollView(frame), textColor(UIColor::blackColor()), font_(UIFont::systemFontOfSize(12)) {
    updateContentSize();
}

// The object is stored twice: textDelegate_ keeps the type needed for the text calls made here,
// while the inherited `delegate` serves the scroll view's own calls. textDelegate_ is weak, so the
// caller has to keep the object alive.
void UITextView::setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate) {
    textDelegate_ = delegate;
    this->delegate = delegate;
}

void UITextView::setText(const std::string& text) {
    text_ = text;
    selection_ = {unicode::utf16Length(text_), 0};
    updateContentSize();
}

void UITextView::setFont(UIFontPtr font) {
    // A null font becomes the default one, because measuring and caretRect() dereference font_
    // without a check.
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(12);
    updateContentSize();
}

void UITextView::setTextContainerInset(const UIEdgeInsets& inset) {
    textContainerInset_ = inset;
    updateContentSize();
}

void UITextView::setFrame(const CGRect& frame) {
    UIScrollView::setFrame(frame);
    updateContentSize();
}

TextLayoutResult UITextView::layoutOf(const std::string& text) const {
    // A 320 wide view with no side insets lays out at 320 - 2 * 5 = 310. A zero frame gives -10,
    // which is passed on as 0.
    double width =
        bounds().size.width - textContainerInset_.left - textContainerInset_.right - 2 * kLineFragmentPadding;
    NSTextAttributes attributes;
    attributes.font = font_;
    return TextLayout::layout(NSAttributedString(text, attributes), width > 0 ? width : 0);
}

void UITextView::updateContentSize() {
    // An empty text still has the height of one line, as the caret does.
    TextLayoutResult layout = layoutOf(text_.empty() ? " " : text_);
    double height = layout.size.height;
    // A final line break opens an empty line that is added by hand here, matching caretRect(),
    // which puts the caret on that line.
    if (!text_.empty() && text_.back() == '\n') {
        height += font_->lineHeight();
    }
    // Only the text height is rounded up: 28.4 with insets of 8 and 8 gives 29 + 16 = 45.
    setContentSize(
        {bounds().size.width, std::ceil(height) + textContainerInset_.top + textContainerInset_.bottom});
}

CGRect UITextView::caretRect() const {
    auto before = unicode::substringUTF16(text_, 0, selection_.location + selection_.length);
    CGPoint origin{textContainerInset_.left + kLineFragmentPadding, textContainerInset_.top};
    if (!before.empty()) {
        TextLayoutResult layout = layoutOf(before);
        if (before.back() == '\n') {
            // After a line break the caret opens the next line.
            origin.y += std::ceil(layout.size.height);
        } else if (!layout.lines.empty()) {
            origin.y += std::ceil(layout.size.height - layout.lines.back().height);
            origin.x += layout.lines.back().width;
        }
    }
    return {origin, {2, font_->lineHeight()}};
}

// The delegate hears of each call, even when the range stays the same. replace() and setText()
// write selection_ directly and do not send this call.
void UITextView::setSelectedRange(NSRange range) {
    selection_ = TextEditing::clamped(text_, range);
    if (auto listener = textDelegate_.lock()) {
        listener->textViewDidChangeSelection(*this);
    }
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    auto listener = textDelegate_.lock();
    if (!canBecomeFirstResponder() || (listener && !listener->textViewShouldBeginEditing(*this))) {
        return false;
    }
    if (!UIScrollView::becomeFirstResponder()) {
        return false;
    }
    // A view that is selectable but not editable becomes first responder without editing and
    // without the keyboard. The flag is set before the delegate hears of it, so text inserted from
    // textViewDidBeginEditing is accepted.
    editing_ = editable;
    if (listener && editing_) {
        listener->textViewDidBeginEditing(*this);
    }
    if (editing_) {
        UIKeyboard::shared().show();
    }
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    auto listener = textDelegate_.lock();
    if (listener && editing_ && !listener->textViewShouldEndEditing(*this)) {
        return false;
    }
    UIScrollView::resignFirstResponder();
    // Remembered because the flag is cleared before the delegate is told; isEditing() is already
    // false inside textViewDidEndEditing.
    bool wasEditing = editing_;
    editing_ = false;
    if (listener && wasEditing) {
        listener->textViewDidEndEditing(*this);
    }
    UIKeyboard::shared().hide();
    return true;
}

bool UITextView::replace(NSRange range, const std::string& replacement) {
    if (!editing_) {
        return false;
    }
    // Clamped before the question, so the delegate judges the range that will really be replaced.
    range = TextEditing::clamped(text_, range);
    auto listener = textDelegate_.lock();
    if (listener && !listener->textViewShouldChangeTextInRange(*this, range, replacement)) {
        return false;
    }
    text_ = TextEditing::replacing(text_, range, replacement);
    // The caret lands after the new text: replacing {2, 3} with "ab" puts it at 4.
    selection_ = {range.location + unicode::utf16Length(replacement), 0};
    updateContentSize();
    if (listener) {
        listener->textViewDidChange(*this);
    }
    // Sent last, when text, caret and content size already agree. shared_from_this() requires the
    // view to be owned by a shared_ptr.
    NotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification,
                                                             shared_from_this());
    return true;
}

bool UITextView::insertText(const std::string& text) {
    return replace(selection_, text);
}

void UITextView::typeText(const std::string& text) {
    // Each code point is a separate change, so the delegate can refuse one and still get the next.
    for (char32_t c : unicode::decode(text)) {
        insertText(unicode::encode(c));
    }
}

bool UITextView::deleteBackward() {
    NSRange range = TextEditing::backwardRange(text_, selection_);
    // An empty range means nothing to delete, and the delegate is not asked.
    return range.length > 0 && replace(range, {});
}

void UITextView::touchesEnded(const UITouchSet& touches) {
    (void)touches;
    becomeFirstResponder();
}

std::string UITextView::debugState() const {
    return editing_ ? "editing" : "";
}
