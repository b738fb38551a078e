#pragma once
// The rows of the message centre, one per kind of message: a like of the user's comment, a reply (written
// or spoken) and a rejected comment. The base holds the row's message and the check box of edit mode;
// setting `model` fills the row. A row plays its voices through its own MsgVoicePlayer.

#include <memory>
#include <string>

#include "App/View/HighLightLabel.h"
#include "Scenes/Message/MsgVoiceViews.h"
#include "Scenes/Message/UseMsg.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class UserMsgBaseTableViewCell : public UITableViewCell {
  public:
    // `top` stands as the row's top line when given, else a plain label.
    explicit UserMsgBaseTableViewCell(const std::string& reuseIdentifier, UILabelPtr top = nullptr);

    const std::shared_ptr<UseMsg>& model() const { return model_; }
    void setModel(std::shared_ptr<UseMsg> model);
    bool beSelected = false;
    // Made on the first entry into edit mode.
    std::shared_ptr<UIButton> selectButton;

    virtual void setEditStatus(bool editing, bool animated);
    // Stacks the texts to the right of the left picture, each as tall as its text; returns the bottom.
    void layoutSubviews() override;

    UIImageViewPtr leftPicture;
    UILabelPtr topLabel;
    std::shared_ptr<BorderLabel> midLabel;
    UILabelPtr timeLabel;

  protected:
    virtual void configure() = 0;
    // Places `view` at y within the text column, as tall as it needs; returns its bottom.
    double stack(const UIViewPtr& view, double y, double height = -1);
    double textBottom_ = 0;
    // "HH:mm" of the message's time; empty without one.
    std::string timeText() const;
    // midLabel by contentType: 3 a text, taking taps only when `textTouchable`; 5 a voice bubble, which
    // always takes them; else empty.
    void fillComment(bool textTouchable);
    // A message text as the rows set it: the system font of `size` with 4 between its lines.
    static NSAttributedString spacedText(const std::string& text, double size);
    void playVoiceWithID(const std::string& audioId, std::function<void()> finished);
    void stopPlaying();
    // The other user's head picture from the message's "headurl", round, "default_small" until it is there.
    void loadHeadPicture();

    std::shared_ptr<UseMsg> model_;
    std::shared_ptr<MsgVoicePlayer> audioPlay;
};

class OtherLikesCommentTableViewCell : public UserMsgBaseTableViewCell {
  public:
    // Its top line is a HighLightLabel, "赞" standing out.
    explicit OtherLikesCommentTableViewCell(const std::string& reuseIdentifier);
    std::string className() const override { return "OtherLikesCommentTableViewCell"; }
    UILabelPtr sourceLabel = std::make_shared<UILabel>(CGRectZero);
    void layoutSubviews() override;

  protected:
    void configure() override;
};

class OtherReplyTableViewCell : public UserMsgBaseTableViewCell {
  public:
    // Its top line is a HighLightLabel, "回复" in the title standing out.
    explicit OtherReplyTableViewCell(const std::string& reuseIdentifier);
    std::string className() const override { return "OtherReplyTableViewCell"; }
    UILabelPtr mid2Label = std::make_shared<UILabel>(CGRectZero);
    UILabelPtr sourceLabel = std::make_shared<UILabel>(CGRectZero);
    std::shared_ptr<MsgVoiceCommentView> mid2SoundView;

    void playOriginComment();
    void stopOriginComment();
    void playReplyComment();
    void stopReplyComment();
    void layoutSubviews() override;

  protected:
    void configure() override;
};

class RejectCommentTableViewCell : public UserMsgBaseTableViewCell {
  public:
    using UserMsgBaseTableViewCell::UserMsgBaseTableViewCell;
    std::string className() const override { return "RejectCommentTableViewCell"; }
    void playVoice();
    void stopVoice();

  protected:
    void configure() override;
};
