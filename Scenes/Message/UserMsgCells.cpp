/*
 * Fills and lays out the rows of the message list. Setting a row's message runs the subclass's
 * configure, which writes the texts, the picture and the voice handlers, and then asks for a
 * layout pass. The base layout places the top line and the comment and leaves their bottom edge in
 * textBottom_, from which the like and reply rows go on downwards. A tap on a voice bubble comes
 * back through its handler to the row, which plays the sound on its single player and animates the
 * bubble until the player reports the end.
 */
#include "Scenes/Message/UserMsgCells.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "App/View/WebImageLoader.h"
#include "Scenes/Message/ClampedTime.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

namespace {

// Zero lines means no limit: stack() measures these labels at a fixed width and relies on long
// text wrapping.
UILabelPtr msgCellLabel(double size, const char* hex) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::colorWithHexString(hex));
    label->setNumberOfLines(0);
    return label;
}

// The top line of the like and reply rows: the title in grey, one word of it in red.
UILabelPtr highLightTopLabel() {
    auto label = std::make_shared<HighLightLabel>();
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(UIColor::colorWithHexString("999999"));
    label->setNumberOfLines(0);
    return label;
}

// The cast is unchecked, so `label` must come from highLightTopLabel(). The rejected row's plain
// top label must not be passed here.
void highLightTitle(const UILabelPtr& label, const std::string& title, const std::string& word) {
    std::static_pointer_cast<HighLightLabel>(label)->setupStr(
        title, word, UIColor::colorWithHexString("999999"), UIColor::colorWithHexString("c5242b"));
}

// The source line under a row's texts, small and grey like its time.
void styleSourceLabel(UILabel& label) {
    label.setFont(UIFont::systemFontOfSize(12));
    label.setTextColor(UIColor::colorWithHexString("999999"));
}

}  // namespace

UserMsgBaseTableViewCell::UserMsgBaseTableViewCell(const std::string& reuseIdentifier, UILabelPtr top)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier),
      leftPicture(std::make_shared<UIImageView>(CGRect{10, 10, 30, 30})),
      topLabel(top ? std::move(top) : msgCellLabel(15, "999999")),
      midLabel(std::make_shared<BorderLabel>(CGRectZero)),
      timeLabel(msgCellLabel(12, "999999")),
      audioPlay(MsgVoicePlayer::make()) {
    selectionStyle = UITableViewCellSelectionStyle::None;
    midLabel->setFont(UIFont::systemFontOfSize(12));
    midLabel->setNumberOfLines(0);
    auto content = contentView();
    for (UIViewPtr view :
         {UIViewPtr(leftPicture), UIViewPtr(topLabel), UIViewPtr(midLabel), UIViewPtr(timeLabel)}) {
        content->addSubview(view);
    }
}

// The message is stored before configure() runs because configure() and its helpers read model_
// without a null check. That is also why a null message skips them.
void UserMsgBaseTableViewCell::setModel(std::shared_ptr<UseMsg> model) {
    model_ = std::move(model);
    if (model_) {
        configure();
        setNeedsLayout();
    }
}

// Set beSelected before calling this: the check box copies it here and does not follow later
// changes by itself.
void UserMsgBaseTableViewCell::setEditStatus(bool editing, bool) {
    if (editing && !selectButton) {
        selectButton = std::make_shared<UIButton>(CGRect{0, 0, 30, 30});
        selectButton->setImage(UIImage::imageNamed("15-6 下载列表未选中"), UIControlStateNormal);
        selectButton->setImage(UIImage::imageNamed("15-6 下载列表选中"), UIControlStateSelected);
        // The box takes no touches, so a tap on it reaches the row underneath.
        selectButton->setUserInteractionEnabled(false);
        contentView()->addSubview(selectButton);
    }
    if (selectButton) {
        selectButton->setHidden(!editing);
        selectButton->setSelected(beSelected);
    }
    // Moving the picture shifts the whole text column, since stack() derives its x from it: texts
    // start at 70 in edit mode and at 50 otherwise.
    leftPicture->setFrame(CGRect{editing ? 30.0 : 10.0, 10, 30, 30});
    setNeedsLayout();
}

// A negative height means "measure the view", up to 3300 tall. The column starts 40 right of the
// picture's left edge and stops 15 short of the row's right edge: in a row 320 wide with the
// picture at 10, x is 50 and the width 255. The clamp to 0 covers a row that has no width yet.
double UserMsgBaseTableViewCell::stack(const UIViewPtr& view, double y, double height) {
    double x = leftPicture->frame().origin.x + 40;
    double width = std::max(0.0, contentView()->bounds().size.width - x - 15);
    if (height < 0) {
        height = view->sizeThatFits(CGSize{width, 3300}).height;
    }
    view->setFrame(CGRect{x, y, width, height});
    return y + height;
}

void UserMsgBaseTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    double width = contentView()->bounds().size.width;
    timeLabel->setFrame(CGRect{width - 55, 10, 45, 15});
    double y = stack(topLabel, 10);
    // The top line shares its height with the time, so it gives up 60 on the right. At a row width
    // of 320 it shrinks from 255 to 195 and ends at 245, while the time starts at 265. The check
    // for more than 70 keeps the result from becoming tiny or negative.
    if (topLabel->frame().size.width > 70) {
        auto f = topLabel->frame();
        topLabel->setFrame(CGRect{f.origin.x, f.origin.y, f.size.width - 60, f.size.height});
    }
    // An empty comment takes no room, not even the gap of 8, so what follows moves up to the top
    // line.
    textBottom_ = midLabel->text().empty() ? y : stack(midLabel, y + 8);
    if (selectButton) {
        selectButton->setFrame(CGRect{0, 10, 30, 30});
    }
}

// The base has to run first, because it computes textBottom_ for the current width.
void OtherLikesCommentTableViewCell::layoutSubviews() {
    UserMsgBaseTableViewCell::layoutSubviews();
    stack(sourceLabel, textBottom_ + 8);
}

void OtherReplyTableViewCell::layoutSubviews() {
    UserMsgBaseTableViewCell::layoutSubviews();
    double y = textBottom_ + 10;
    // The pointer alone is not enough: configure() takes an old bubble out of the row but keeps
    // the pointer, so only a bubble with a superview counts. With textBottom_ at 60 the bubble
    // sits at 70 and the source line at 70 + 37 + 8 = 115; a written reply uses its measured
    // height instead of 37.
    if (mid2SoundView && mid2SoundView->superview()) {
        mid2SoundView->setFrame(CGRect{topLabel->frame().origin.x, y, 180, 37});
        y += 37;
    } else {
        y = stack(mid2Label, y);
    }
    stack(sourceLabel, y + 8);
}

std::string UserMsgBaseTableViewCell::timeText() const {
    auto time = model_ ? model_->time() : std::nullopt;
    if (!time) {
        return {};
    }
    auto seconds = qvClampedTime(*time);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    // "HH:MM" and its terminator need 6 bytes; a longer format needs a larger buffer, or strftime
    // leaves the contents undefined.
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &parts);
    return text;
}

NSAttributedString UserMsgBaseTableViewCell::spacedText(const std::string& text, double size) {
    return NSAttributedString(text, {.font = UIFont::systemFontOfSize(size), .lineSpacing = 4});
}

// Reads model_ unchecked, so call it from configure() only. For kind 5 the label gets just the
// length in seconds; content() is then the audio id that the play methods hand to the player.
void UserMsgBaseTableViewCell::fillComment(bool textTouchable) {
    switch (model_->contentType()) {
        case 3:
            midLabel->showText("");
            midLabel->setAttributedText(spacedText(model_->content(), 12));
            midLabel->setUserInteractionEnabled(textTouchable);
            break;
        case 5:
            midLabel->setupSpeakerStyleWithTime(static_cast<double>(model_->contentSeconds()));
            midLabel->setUserInteractionEnabled(true);
            break;
        default:
            midLabel->showText("");
            break;
    }
}

// Stopping first matters in a reply row, where the original comment and the reply can both be
// spoken and share this one player.
void UserMsgBaseTableViewCell::playVoiceWithID(const std::string& audioId, std::function<void()> finished) {
    if (audioPlay) {
        audioPlay->stop();
        audioPlay->play(audioId, std::move(finished));
    }
}

void UserMsgBaseTableViewCell::stopPlaying() {
    if (audioPlay) {
        audioPlay->stop();
    }
}

void UserMsgBaseTableViewCell::loadHeadPicture() {
    // Half of the picture's 30 by 30 size gives a circle; a new size needs a new radius. Clipping
    // makes the image follow the rounded corners.
    leftPicture->layer()->cornerRadius = 15;
    leftPicture->setClipsToBounds(true);
    WebImageLoader::sharedLoader()->setImageWithURL(leftPicture, model_->headurl(),
                                                    UIImage::imageNamed("default_small"));
}

OtherLikesCommentTableViewCell::OtherLikesCommentTableViewCell(const std::string& reuseIdentifier)
    : UserMsgBaseTableViewCell(reuseIdentifier, highLightTopLabel()) {
    styleSourceLabel(*sourceLabel);
}

void OtherLikesCommentTableViewCell::configure() {
    loadHeadPicture();
    highLightTitle(topLabel, model_->title() + " 赞 了我", "赞");
    timeLabel->setText(timeText());
    // A liked text comment is only read here; a liked voice comment plays on a tap.
    fillComment(false);
    sourceLabel->setText("来源：" + model_->video_title());
    // configure() runs again for each new message, so the label is added only the first time.
    if (!sourceLabel->superview()) {
        contentView()->addSubview(sourceLabel);
    }
}

OtherReplyTableViewCell::OtherReplyTableViewCell(const std::string& reuseIdentifier)
    : UserMsgBaseTableViewCell(reuseIdentifier, highLightTopLabel()) {
    mid2Label->setNumberOfLines(0);
    styleSourceLabel(*sourceLabel);
}

void OtherReplyTableViewCell::configure() {
    loadHeadPicture();
    highLightTitle(topLabel, model_->title(), "回复");
    timeLabel->setText(timeText());
    sourceLabel->setText("来源：" + model_->video_title());
    for (UIViewPtr view : {UIViewPtr(sourceLabel), UIViewPtr(mid2Label)}) {
        if (!view->superview()) {
            contentView()->addSubview(view);
        }
    }
    fillComment(false);
    // The row owns the bubbles and they own these handlers, so a strong capture would form a cycle
    // and the row would never be freed. shared_from_this() needs a row already held by a
    // shared_ptr, which rules out calling this from a constructor.
    std::weak_ptr<OtherReplyTableViewCell> weak =
        std::dynamic_pointer_cast<OtherReplyTableViewCell>(shared_from_this());
    midLabel->playHandler = [weak] {
        if (auto self = weak.lock()) {
            self->playOriginComment();
        }
    };
    midLabel->stopHandler = [weak] {
        if (auto self = weak.lock()) {
            self->stopOriginComment();
        }
    };
    // A row reused for another message must not show the previous reply's bubble.
    if (mid2SoundView) {
        mid2SoundView->removeFromSuperview();
    }
    // type() decides the form of the reply, while contentType() in fillComment() decides that of
    // the original comment. A spoken reply can therefore stand under a written comment and the
    // other way round.
    if (model_->type() == 3) {
        mid2Label->setAttributedText(spacedText(model_->desc(), 15));
    } else if (model_->type() == 5) {
        // Clears the text of an earlier written reply, since the layout does not place this label
        // while a bubble is shown.
        mid2Label->setText("");
        mid2SoundView =
            MsgVoiceCommentView::make(CGRect{0, 0, 180, 37}, static_cast<double>(model_->descSeconds()));
        mid2SoundView->playHandler = [weak] {
            if (auto self = weak.lock()) {
                self->playReplyComment();
            }
        };
        mid2SoundView->stopHandler = [weak] {
            if (auto self = weak.lock()) {
                self->stopReplyComment();
            }
        };
        contentView()->addSubview(mid2SoundView);
    }
}

// The callback holds the label weakly, so a sound still playing does not keep it alive.
void OtherReplyTableViewCell::playOriginComment() {
    std::weak_ptr<BorderLabel> bubble = midLabel;
    playVoiceWithID(model_->content(), [bubble] {
        if (auto label = bubble.lock()) {
            label->stopAnimation();
        }
    });
    midLabel->startAnimation();
}

void OtherReplyTableViewCell::stopOriginComment() {
    stopPlaying();
    midLabel->stopAnimation();
}

void OtherReplyTableViewCell::playReplyComment() {
    if (!mid2SoundView) {
        return;
    }
    // Captures this particular bubble and not the row: configure() may have put a new one in place
    // before the sound ends, and that one must not be stopped by the old sound.
    std::weak_ptr<MsgVoiceCommentView> bubble = mid2SoundView;
    playVoiceWithID(model_->desc(), [bubble] {
        if (auto view = bubble.lock()) {
            view->stopAnimation();
        }
    });
    mid2SoundView->startAnimation();
}

void OtherReplyTableViewCell::stopReplyComment() {
    stopPlaying();
    // The bubble exists only once the row has shown a spoken reply.
    if (mid2SoundView) {
        mid2SoundView->stopAnimation();
    }
}

// Here desc() is the top line and content() the comment below it, and unlike in the other rows a
// written comment takes taps too.
void RejectCommentTableViewCell::configure() {
    topLabel->setText(model_->desc());
    timeLabel->setText(timeText());
    fillComment(true);
    std::weak_ptr<RejectCommentTableViewCell> weak =
        std::dynamic_pointer_cast<RejectCommentTableViewCell>(shared_from_this());
    midLabel->playHandler = [weak] {
        if (auto self = weak.lock()) {
            self->playVoice();
        }
    };
    midLabel->stopHandler = [weak] {
        if (auto self = weak.lock()) {
            self->stopVoice();
        }
    };
}

void RejectCommentTableViewCell::playVoice() {
    std::weak_ptr<BorderLabel> bubble = midLabel;
    // For a voice comment content() holds the audio id, not text to show.
    playVoiceWithID(model_->content(), [bubble] {
        if (auto label = bubble.lock()) {
            label->stopAnimation();
        }
    });
    midLabel->startAnimation();
}

void RejectCommentTableViewCell::stopVoice() {
    stopPlaying();
    midLabel->stopAnimation();
}
