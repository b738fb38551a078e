/*
 * Runs the input strip: it sends on the return key, shows or hides the placeholder and resizes
 * itself as the text changes. The bar is the delegate of its own text view, so typing arrives in
 * the textView… methods, which pass messages and frame changes on to the bar's weakly held
 * delegate. Growth moves the top edge up by as much as the height increases, which keeps the
 * bottom edge in place.
 */
#include "Scenes/Feedback/QVInputBar.h"

#include <algorithm>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

// Setup has to follow make_shared, because setupSubviews() calls shared_from_this(), which needs
// an existing shared owner and would throw from within the constructor.
std::shared_ptr<QVInputBar> QVInputBar::make(CGRect frame) {
    auto bar = std::make_shared<QVInputBar>(frame);
    bar->setupSubviews();
    return bar;
}

// The view itself starts at the origin, as wide as the screen and 50 high; `frame` only seeds
// oldFrame, against which textViewDidChange() compares.
QVInputBar::QVInputBar(CGRect frame)
    : UIView(CGRect{0, 0, UIScreen::mainScreen().bounds().size.width, 50}),
      textView(std::make_shared<UITextView>()),
      oldFrame(frame) {}

void QVInputBar::setMaxTextLine(std::int64_t lines) {
    maxTextLine_ = lines;
    // Three lines give 3 * 21 = 63, a single line gives 37.
    maxTextHeight = lines == 1 ? signleLineHeight : static_cast<double>(lines) * lineHeight;
}

void QVInputBar::setupSubviews() {
    setBackgroundColor(UIColor::colorWithHexString("#f5f5f5"));
    setMaxTextLine(3);
    double width = UIScreen::mainScreen().bounds().size.width;
    textView->setFont(UIFont::systemFontOfSize(15));
    textView->accessibilityLabel = "反馈输入框";
    textView->setFrame(CGRect{15, 7, width - 30, signleLineHeight});
    textView->layer()->borderColor = UIColor::colorWithHexString("#d5d5d5");
    textView->layer()->borderWidth = 0.5;
    textView->layer()->cornerRadius = 5;
    textView->returnKeyType = UIReturnKeyType::Send;
    textView->enablesReturnKeyAutomatically = true;
    textView->setDelegate(std::dynamic_pointer_cast<QVInputBar>(shared_from_this()));

    auto placeholder = std::make_shared<UILabel>(CGRect{5, 0, width - 40, signleLineHeight});
    placeholder->setText("有问题或建议，请告诉小编");
    placeholder->setFont(UIFont::systemFontOfSize(15));
    placeholder->setTextColor(UIColor::colorWithHexString("#aaaaaa"));
    // The label lies over the text view, so it must let touches through for a tap to start
    // editing.
    placeholder->setUserInteractionEnabled(false);
    auto f = placeholder->frame();
    // Moves the label from text view coordinates into the bar's by adding the text view's origin
    // (15, 7), which puts it at (20, 7).
    placeholder->setFrame(CGRect{f.origin.x + 15, f.origin.y + 7, f.size.width, f.size.height});
    placeHolderView = placeholder;

    addSubview(textView);
    addSubview(placeHolderView);
    layer()->shadowColor = UIColor::colorWithWhite(0, 1);
    layer()->shadowRadius = 0.2;
    layer()->shadowOffset = CGSize{0, -1};
    layer()->shadowOpacity = 0.05;
}

void QVInputBar::sendComplete() {
    textView->setText("");
}

void QVInputBar::textViewDidBeginEditing(UITextView&) {
    if (placeHolderView) {
        placeHolderView->setHidden(true);
    }
}

void QVInputBar::textViewDidEndEditing(UITextView& view) {
    if (placeHolderView && view.text().empty()) {
        placeHolderView->setHidden(false);
    }
}

bool QVInputBar::textViewShouldChangeTextInRange(UITextView& view, NSRange, const std::string& text) {
    // The return key arrives as a lone "\n". Pasted text that merely contains a line break differs
    // from it and is inserted as usual.
    if (text != "\n") {
        return true;
    }
    if (auto owner = delegate.lock()) {
        // The completion may be called after the bar is gone, so it holds the bar weakly.
        std::weak_ptr<QVInputBar> weak = std::dynamic_pointer_cast<QVInputBar>(shared_from_this());
        owner->inputBarSendMessage(*this, view.text(), [weak] {
            if (auto bar = weak.lock()) {
                bar->textView->setText("");
            }
        });
    }
    view.setText("");
    // Refusing the change keeps the line break itself out of the emptied text view.
    return false;
}

void QVInputBar::textViewDidChange(UITextView& view) {
    CGRect t = view.frame();
    CGRect b = frame();
    // Keeps the height between one line and the maximum. The inner max keeps the upper limit from
    // falling below one line, for example after setMaxTextLine(0).
    double h = std::min(std::max(view.contentSize().height, signleLineHeight),
                        std::max(maxTextHeight, signleLineHeight));
    view.setTextContainerInset(h > signleLineHeight ? UIEdgeInsets{4, 0, 2, 0} : UIEdgeInsets{8, 0, 8, 0});
    double d = h - t.size.height;
    // With a content height of 60 and a text view of 37, d is 23: a bar 50 high becomes 73 high
    // and its y drops by 23. When lines are deleted d is negative and the bar shrinks back.
    CGRect next{b.origin.x, b.origin.y - d, b.size.width, b.size.height + d};
    if (oldFrame && *oldFrame == next) {
        return;
    }
    view.setFrame(CGRect{t.origin.x, t.origin.y, t.size.width, h});
    setFrame(next);
    // Recorded before the delegate is told, so a text change made from its callback is compared
    // with the current frame.
    oldFrame = frame();
    if (auto owner = delegate.lock()) {
        owner->inputBarFrameChanged(*this);
    }
}
