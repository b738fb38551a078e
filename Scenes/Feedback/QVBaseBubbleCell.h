#pragma once
// One speech bubble of the feedback chat: time label, head picture and a stretchable bubble around one
// content view (a message label, a question-type list or a question list). The cell lays its content out
// for `cellWidth` and sizes the bubble and the row around it; the two kinds differ in side and picture.

#include <memory>
#include <string>

#include "Scenes/Feedback/QVQuestionListView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class QVBaseBubbleCell : public UITableViewCell {
  public:
    QVBaseBubbleCell(const std::string& reuseIdentifier, bool outgoing);
    std::string className() const override {
        return outgoing_ ? "QVBubbleCellOutgoing" : "QVBubbleCellIncomming";
    }

    const UIEdgeInsets contentEdgeInsets{14, 17, 14, 11};
    const double leadingOffset = 50;
    const double tailOffset = 57;

    UILabelPtr timeLabel;
    UIImageViewPtr headerImageView;
    UIImageViewPtr bubbleImageView;
    UILabelPtr messageLabel;
    std::shared_ptr<QVQuestionTypeListView> questionTypeListView;
    std::shared_ptr<QVQuestionListView> questionListView;

    // The layout's constants: the row's top space, the time label's height and its space to the bubble
    // (the chat sets the last two to 0 for a row without time), and the bubble's size.
    double topHeightConstraint = 10;
    double timeHeightConstraint = 20;
    double timeBubbleVerticalConstraint = 8;
    double bubbleWidthConstraint = 0;
    double bubbleHeightConstraint = 0;

    double cellWidth() const { return cellWidth_; }
    void setCellWidth(double width);
    const UIViewPtr& contentViewInBubble() const { return contentViewInBubble_; }
    // Hides the previous content view, shows this one and sizes the bubble around it.
    void setContentViewInBubble(UIViewPtr view);

    void updateSizeConstraints();
    double calculateHeight() const;
    void layoutSubviews() override;

  private:
    bool outgoing_;
    double cellWidth_ = 320;
    UIViewPtr contentViewInBubble_;
};

class QVBubbleCellIncomming : public QVBaseBubbleCell {
  public:
    explicit QVBubbleCellIncomming(const std::string& reuseIdentifier)
        : QVBaseBubbleCell(reuseIdentifier, false) {}
};

class QVBubbleCellOutgoing : public QVBaseBubbleCell {
  public:
    explicit QVBubbleCellOutgoing(const std::string& reuseIdentifier)
        : QVBaseBubbleCell(reuseIdentifier, true) {}
};
