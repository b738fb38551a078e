#pragma once
// The text entry strip under the feedback chat: a multi-line text view with a placeholder that sends its
// text on the return key and grows upwards line by line (up to `maxTextLine` lines), telling its owner of
// each frame change. Make it with QVInputBar::make(): it is the delegate of its own text view.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIView.h"

class QVInputBar;

class QVInputBarDelegate {
  public:
    virtual ~QVInputBarDelegate() = default;
    // `complete` empties the bar's text view (if the bar still exists); the owner calls it once the text
    // went out.
    virtual void inputBarSendMessage(QVInputBar& bar, const std::string& text,
                                     std::function<void()> complete) = 0;
    virtual void inputBarFrameChanged(QVInputBar& bar) = 0;
};

class QVInputBar : public UIView, public UITextViewDelegate {
  public:
    static std::shared_ptr<QVInputBar> make(CGRect frame = CGRectZero);
    explicit QVInputBar(CGRect frame);
    std::string className() const override { return "QVInputBar"; }

    UIViewPtr placeHolderView;
    const double signleLineHeight = 37;
    const double lineHeight = 21;
    std::int64_t maxTextLine() const { return maxTextLine_; }
    // Also sets maxTextHeight: one line's height for 1, otherwise n lines of lineHeight.
    void setMaxTextLine(std::int64_t lines);
    double maxTextHeight = 0;
    std::weak_ptr<QVInputBarDelegate> delegate;
    UITextViewPtr textView;
    std::optional<CGRect> oldFrame;

    void setupSubviews();
    void sendComplete();

    void textViewDidBeginEditing(UITextView& textView) override;
    void textViewDidEndEditing(UITextView& textView) override;
    bool textViewShouldChangeTextInRange(UITextView& textView, NSRange range,
                                         const std::string& text) override;
    void textViewDidChange(UITextView& textView) override;

  private:
    std::int64_t maxTextLine_ = 3;
};
