#include "Scenes/Comment/QVCommentFooterView.h"

#include <cmath>

#include "App/API/QVWhetherReadModel.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVCommentFooterView> QVCommentFooterView::create(const std::string& reuseIdentifier) {
    auto footer = std::make_shared<QVCommentFooterView>(reuseIdentifier);
    footer->setupUI();
    return footer;
}

void QVCommentFooterView::setupUI() {
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    contentLabel = std::make_shared<UILabel>();
    contentLabel->setNumberOfLines(0);
    contentLabel->setFont(UIFont::systemFontOfSize(15));
    contentLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    soundView = QVSpeechSoundView::create();
    examineButton = UIButton::buttonWithType(UIButtonType::Custom);
    examineButton->accessibilityLabel = "重新发送";
    content->addSubview(contentLabel);
    content->addSubview(soundView);
    content->addSubview(examineButton);
    std::weak_ptr<QVCommentFooterView> weakSelf =
        std::static_pointer_cast<QVCommentFooterView>(shared_from_this());
    soundView->playButton->addAction(
        [weakSelf](UIControl& button) {
            auto self = weakSelf.lock();
            if (!self || !self->comment_) {
                return;
            }
            self->comment_->readKey = true;
            self->soundView->setRead(true);
            if (self->comment_->commentIdKey) {
                QVWhetherReadModel::addItem(*self->comment_->commentIdKey);
            }
            if (auto d = self->delegate.lock()) {
                d->speechSoundCommentsForFooter(static_cast<UIButton&>(button), self->section);
            }
        },
        UIControlEventTouchUpInside);
    examineButton->addAction(
        [weakSelf](UIControl&) {
            auto self = weakSelf.lock();
            if (!self || !self->comment_ || self->comment_->stateKey != 2) {
                return;
            }
            if (auto d = self->delegate.lock()) {
                d->resendComment(self->comment_, self->section);
            }
        },
        UIControlEventTouchUpInside);
}

QVCommentFooterView::CommentState QVCommentFooterView::commentState() const {
    return comment_ && comment_->typeKey.value_or(0) == 1 ? CommentState::SpeechSound
                                                          : CommentState::WrittenWords;
}

void QVCommentFooterView::setCommentModel(const QVCommentPtr& comment) {
    comment_ = comment;
    if (!comment) {
        return;
    }
    bool voice = commentState() == CommentState::SpeechSound;
    contentLabel->setHidden(voice);
    soundView->setHidden(!voice);
    bool noFloors = !comment->layersKey || comment->layersKey->empty();
    examineButton->setHidden(!noFloors || comment->stateKey == 0);
    examineButton->setFrame({{18, 8}, {15, 15}});
    if (voice) {
        soundView->setSoundLenght(comment->soundSecondKey.value_or(0));
        soundView->playButton->setSelected(comment->playingKey);
        soundView->setRead(comment->readKey || (comment->commentIdKey && QVWhetherReadModel::judgeWhetherRead(
                                                                             *comment->commentIdKey)));
        soundView->setFrame({{10, 0}, {365, 51.5}});
        return;
    }
    contentLabel->setText(comment->textKey.value_or(""));
    contentLabel->setFrame({{55, 5}, {310, heightForComment(*comment, 310) - 10}});
}

double QVCommentFooterView::heightForComment(const QVCommentContentRequest_Comments& comment, double width) {
    if (comment.typeKey.value_or(0) == 1) {
        return 51.5;
    }
    auto size = boundingRectWithSize(comment.textKey.value_or(""), {width, 3300},
                                     {.font = UIFont::systemFontOfSize(15), .lineSpacing = 4.2})
                    .size;
    return std::ceil(size.height + 25);
}
