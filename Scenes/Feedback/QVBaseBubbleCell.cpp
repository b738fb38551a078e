/*
 * Turns one content view into a chat row whose bubble fits it, using plain numbers instead of
 * constraints. A caller first sets the cell width, then fills a content view, then passes it to
 * setContentViewInBubble, which takes the bubble's size from that view's frame. calculateHeight
 * and layoutSubviews later read the same numbers, so the measured row and the drawn row agree.
 */
#include "Scenes/Feedback/QVBaseBubbleCell.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

QVBaseBubbleCell::QVBaseBubbleCell(const std::string& reuseIdentifier, bool outgoing)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier),
      timeLabel(std::make_shared<UILabel>(CGRectZero)),
      headerImageView(std::make_shared<UIImageView>(CGRectZero)),
      bubbleImageView(std::make_shared<UIImageView>(CGRectZero)),
      messageLabel(std::make_shared<UILabel>(CGRectZero)),
      questionTypeListView(QVQuestionTypeListView::make()),
      questionListView(QVQuestionListView::make()),
      outgoing_(outgoing) {
    timeLabel->setFont(UIFont::systemFontOfSize(11));
    timeLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    timeLabel->textAlignment = NSTextAlignment::Center;
    messageLabel->setFont(UIFont::systemFontOfSize(15));
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    auto content = contentView();
    content->addSubview(timeLabel);
    content->addSubview(headerImageView);
    content->addSubview(bubbleImageView);
    // The contents start hidden because setContentViewInBubble hides just the one it replaces.
    for (UIViewPtr view :
         {UIViewPtr(messageLabel), UIViewPtr(questionListView), UIViewPtr(questionTypeListView)}) {
        view->setHidden(true);
        content->addSubview(view);
    }
    bubbleImageView->setBackgroundColor(UIColor::colorWithWhite(0, 0));
    setBackgroundColor(UIColor::colorWithWhite(0, 0));
    auto picture = UIImage::imageNamed(outgoing ? "18-3 有事找小编对话框" : "18-3 有事找小编对话框反");
    if (picture) {
        bubbleImageView->setImage(picture->resizableImageWithCapInsets(
            outgoing ? UIEdgeInsets{30, 20, 10, 18} : UIEdgeInsets{30, 18, 10, 20}));
    }
}

void QVBaseBubbleCell::setCellWidth(double width) {
    cellWidth_ = width;
    // For a width of 320 this gives 320 - 50 - 17 - 11 - 57 = 185.
    double w = cellWidth_ - leadingOffset - contentEdgeInsets.left - contentEdgeInsets.right - tailOffset;
    auto font = messageLabel->font();
    // A reused label may still be as narrow as its last message, so its full width is restored
    // before new text is measured.
    messageLabel->setFrame(CGRect{0, 0, w, font ? font->lineHeight() : 0});
    messageLabel->setPreferredMaxLayoutWidth(w);
    questionTypeListView->setFrame(CGRect{0, 0, w, 0});
    questionTypeListView->maxWidth = w;
    questionListView->setFrame(CGRect{0, 0, w, 0});
    questionListView->maxWidth = w;
}

void QVBaseBubbleCell::setContentViewInBubble(UIViewPtr view) {
    // Hiding comes before showing, so passing the current view again leaves it visible.
    if (contentViewInBubble_) {
        contentViewInBubble_->setHidden(true);
    }
    contentViewInBubble_ = std::move(view);
    if (contentViewInBubble_) {
        contentViewInBubble_->setHidden(false);
    }
    updateSizeConstraints();
    setNeedsLayout();
}

// Must run again whenever the content's frame changes. A 100 by 18 label gives a bubble of 128 by
// 46; no content leaves the insets alone, 28 by 28.
void QVBaseBubbleCell::updateSizeConstraints() {
    CGSize size{0, 0};
    if (contentViewInBubble_) {
        size = contentViewInBubble_->frame().size;
    }
    bubbleWidthConstraint = contentEdgeInsets.left + size.width + contentEdgeInsets.right;
    bubbleHeightConstraint = contentEdgeInsets.top + size.height + contentEdgeInsets.bottom;
}

double QVBaseBubbleCell::calculateHeight() const {
    // A bubble 46 high needs 10 + 20 + 8 + 46 + 15 = 99 with a time label and 71 without; the 15
    // is space below the bubble.
    return topHeightConstraint + timeHeightConstraint + timeBubbleVerticalConstraint +
           bubbleHeightConstraint + 15;
}

void QVBaseBubbleCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    double width = bounds().size.width;
    timeLabel->setFrame(CGRect{0, topHeightConstraint, width, timeHeightConstraint});
    double top = topHeightConstraint + timeHeightConstraint + timeBubbleVerticalConstraint;
    double bubbleX = outgoing_ ? width - 50 - bubbleWidthConstraint : 50;
    headerImageView->setFrame(CGRect{outgoing_ ? width - 45 : 5, top, 40, 40});
    bubbleImageView->setFrame(CGRect{bubbleX, top, bubbleWidthConstraint, bubbleHeightConstraint});
    if (contentViewInBubble_) {
        auto size = contentViewInBubble_->frame().size;
        // The content is a sibling of the bubble picture, not its child, so the bubble's origin is
        // added to the insets.
        contentViewInBubble_->setFrame(
            CGRect{bubbleX + contentEdgeInsets.left, top + contentEdgeInsets.top, size.width, size.height});
    }
}
