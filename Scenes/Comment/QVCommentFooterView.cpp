#include "Scenes/Comment/QVCommentFooterView.h"

#include <algorithm>
#include <cmath>

#include "App/API/QVWhetherReadModel.h"
#include "Scenes/Comment/QVCommentSendMarker.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVCommentFooterView> QVCommentFooterView::create(const std::string& reuseIdentifier) {
    auto footer = std::make_shared<QVCommentFooterView>(reuseIdentifier);
    footer->setupUI();
    return footer;
}

NSTextAttributes QVCommentFooterView::textAttributes() {
    return {.font = UIFont::systemFontOfSize(15),
            .foregroundColor = UIColor::colorWithHexString("#444444"),
            .lineSpacing = 4.2};
}

void QVCommentFooterView::setupUI() {
    setClipsToBounds(true);
    auto content = contentView();
    content->setClipsToBounds(true);
    content->setBackgroundColor(UIColor::whiteColor());
    commentLabel = std::make_shared<UILabel>();
    commentLabel->setNumberOfLines(0);
    commentLabel->setFont(UIFont::systemFontOfSize(15));
    commentLabel->setTextColor(UIColor::colorWithHexString("#444444"));
    separatorView = std::make_shared<UIView>();
    separatorView->setBackgroundColor(UIColor::colorWithHexString("#d5d5d5"));
    soundView = QVSpeechSoundView::create();
    std::weak_ptr<QVCommentFooterView> weakSelf =
        std::static_pointer_cast<QVCommentFooterView>(shared_from_this());
    examineImageView = comment_send_marker::make([weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->commentSubmittedReport();
        }
    });
    content->addSubview(commentLabel);
    content->addSubview(separatorView);
    content->addSubview(soundView);
    content->addSubview(examineImageView);
    soundView->playButton->addAction(
        [weakSelf](UIControl& button) {
            auto self = weakSelf.lock();
            if (!self || !self->comment_) {
                return;
            }
            self->comment_->readKey = true;
            self->soundView->setReadBool(true);
            if (self->comment_->commentIdKey) {
                QVWhetherReadModel::addItem(*self->comment_->commentIdKey);
            }
            if (auto d = self->delegate.lock()) {
                d->speechSoundCommentsForFooter(static_cast<UIButton&>(button), self->section);
            }
        },
        UIControlEventTouchUpInside);
}

QVCommentFooterView::CommentState QVCommentFooterView::commentState() const {
    // Only a comment that says it is a voice shows the bubble: the player plays no other, and the floor rows
    // draw the same kinds.
    return comment_ && comment_->typeKey == 1 ? CommentState::SpeechSound : CommentState::WrittenWords;
}

void QVCommentFooterView::setCommentModel(const QVCommentPtr& comment) {
    comment_ = comment;
    if (!comment) {
        return;
    }
    bool voice = commentState() == CommentState::SpeechSound;
    commentLabel->setHidden(voice);
    soundView->setHidden(!voice);
    comment_send_marker::hide(*examineImageView);
    if (voice) {
        soundView->setSoundLenght(comment->soundSecondKey.value_or(0));
        soundView->playButton->setSelected(comment->playingKey);
    } else {
        commentLabel->setAttributedText(NSAttributedString(comment->textKey.value_or(""), textAttributes()));
    }
    // Only a comment of its own, without floors, carries its send state here; the floor rows carry the
    // others'.
    if (comment->layersKey && comment->layersKey->empty()) {
        comment_send_marker::show(*examineImageView, comment->stateKey);
    }
    soundView->setReadBool(comment->readKey || (comment->commentIdKey && QVWhetherReadModel::judgeWhetherRead(
                                                                             *comment->commentIdKey)));
    setNeedsLayout();
}

void QVCommentFooterView::layoutSubviews() {
    UITableViewHeaderFooterView::layoutSubviews();
    auto size = bounds().size;
    // The bubble fills the footer; the text keeps 10 pt above, 45 left, 10 right and 15 below.
    soundView->setFrame({{0, 0}, size});
    commentLabel->setFrame({{45, 10}, {std::max(0.0, size.width - 55), std::max(0.0, size.height - 25)}});
    separatorView->setFrame({{10, size.height - 0.5}, {std::max(0.0, size.width - 20), 0.5}});
    examineImageView->setFrame({{18, 14}, {15, 15}});
}

double QVCommentFooterView::heightForComment(const QVCommentContentRequest_Comments& comment, double width) {
    if (comment.typeKey == 1) {
        return 51.5;
    }
    auto size = boundingRectWithSize(comment.textKey.value_or(""), {width, 3300}, textAttributes()).size;
    return std::ceil(size.height + 25);
}

void QVCommentFooterView::commentSubmittedReport() {
    if (!comment_ || comment_->stateKey != 2) {
        return;
    }
    comment_send_marker::show(*examineImageView, 1);
    if (auto d = delegate.lock()) {
        d->resendComment(comment_, section);
    }
}
