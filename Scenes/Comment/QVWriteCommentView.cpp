#include "Scenes/Comment/QVWriteCommentView.h"

#include <algorithm>
#include <cctype>

#include "Scenes/Comment/QVAudioRecorder.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVWriteCommentView> QVWriteCommentView::create() {
    auto bar = std::make_shared<QVWriteCommentView>();
    bar->setupUI();
    return bar;
}

void QVWriteCommentView::setupUI() {
    setBackgroundColor(UIColor::colorWithHexString("#f5f5f5"));
    selectButton = UIButton::buttonWithType(UIButtonType::Custom);
    selectButton->accessibilityLabel = "切换输入";
    commentTextView = std::make_shared<UITextView>();
    commentTextView->accessibilityLabel = "评论输入";
    placeholderLabel = std::make_shared<UILabel>();
    placeholderLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    placeholderLabel->setFont(UIFont::systemFontOfSize(14));
    sendButton = UIButton::buttonWithType(UIButtonType::Custom);
    sendButton->setTitle("发送", UIControlStateNormal);
    recordButton = UIButton::buttonWithType(UIButtonType::Custom);
    recordButton->setTitle("按住 说话", UIControlStateNormal);
    recordButton->setTitle("松开 发送", UIControlStateHighlighted);
    levelView = std::make_shared<UIView>();
    levelView->setHidden(true);
    for (int i = 0; i < kLevelBars; ++i) {
        auto bar = std::make_shared<UIView>();
        bar->tag = kFirstLevelBarTag + i;
        bar->setFrame({{10.0 + 8 * i, 30.0 - 4 * i}, {5, 4.0 + 4 * i}});
        bar->setHidden(true);
        levelView->addSubview(bar);
    }
    selectButton->setFrame({{5, 7}, {30, 30}});
    commentTextView->setFrame({{40, 5}, {270, 34}});
    placeholderLabel->setFrame({{45, 5}, {260, 34}});
    recordButton->setFrame({{40, 5}, {270, 34}});
    sendButton->setFrame({{315, 5}, {55, 34}});
    levelView->setFrame({{0, -120}, {120, 110}});
    for (const auto& view : std::vector<UIViewPtr>{selectButton, commentTextView, placeholderLabel,
                                                   recordButton, sendButton, levelView}) {
        addSubview(view);
    }
    std::weak_ptr<QVWriteCommentView> weakSelf =
        std::static_pointer_cast<QVWriteCommentView>(shared_from_this());
    selectButton->addAction(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) {
                self->setWrittenMode(!self->isWrittenMode());
            }
        },
        UIControlEventTouchUpInside);
    sendButton->addAction(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) {
                self->sendText();
            }
        },
        UIControlEventTouchUpInside);
    recordButton->addAction(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) {
                self->startRecording();
            }
        },
        UIControlEventTouchDown);
    recordButton->addAction(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) {
                self->stopRecording();
            }
        },
        UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
    auto defaults = UserDefaults::standardUserDefaults();
    setWrittenMode(defaults->objectForKey(kCommentStateKey).is_null() ||
                   defaults->boolForKey(kCommentStateKey));
    setPlaceholder(placeholder);
}

void QVWriteCommentView::setWrittenMode(bool written) {
    selectButton->setSelected(written);
    commentTextView->setHidden(!written);
    placeholderLabel->setHidden(!written || !commentTextView->text().empty());
    sendButton->setHidden(!written);
    recordButton->setHidden(written);
    UserDefaults::standardUserDefaults()->setBool(written, kCommentStateKey);
}

void QVWriteCommentView::setPlaceholder(const std::string& text) {
    placeholder = text;
    placeholderLabel->setText(text);
    placeholderLabel->setHidden(!isWrittenMode() || !commentTextView->text().empty());
}

bool QVWriteCommentView::sendText() {
    const auto& text = commentTextView->text();
    bool blank = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    if (blank || awaitingSend_) {
        return false;
    }
    awaitingSend_ = true;
    commentTextView->resignFirstResponder();
    if (auto d = delegate.lock()) {
        d->sendWrittenComment(text);
    }
    return true;
}

void QVWriteCommentView::writtenCommentSettled(bool accepted) {
    awaitingSend_ = false;
    if (accepted) {
        commentTextView->setText("");
        setPlaceholder("写评论…");
    }
}

int QVWriteCommentView::barsForLevel(int level) {
    return std::clamp(level, 0, 8) * kLevelBars / 8;
}

void QVWriteCommentView::showLevel(int level) {
    int shown = barsForLevel(level);
    for (int i = 0; i < kLevelBars; ++i) {
        if (auto bar = levelView->viewWithTag(kFirstLevelBarTag + i)) {
            bar->setHidden(i >= shown);
        }
    }
}

void QVWriteCommentView::startRecording() {
    auto& session = AVAudioSession::sharedInstance();
    if (session.recordPermission() == AVAudioSessionRecordPermission::Denied) {
        if (auto d = delegate.lock()) {
            d->jumpToAppSetting();
        }
        return;
    }
    if (recorder_) {
        return;
    }
    if (auto d = delegate.lock()) {
        d->recordVoiceComments();
    }
    recorder_ = std::make_shared<QVAudioRecorder>();
    std::weak_ptr<QVWriteCommentView> weakSelf =
        std::static_pointer_cast<QVWriteCommentView>(shared_from_this());
    recorder_->completeHandler = [weakSelf](std::optional<QVAudioInfo> info, std::shared_ptr<Error>) {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        self->recorder_.reset();
        auto d = self->delegate.lock();
        if (info && info->duration >= kShortestRecording && d) {
            d->sendVoiceComment(*info);
        } else if (d) {
            d->endCommentReply();
        }
    };
    // A recorder that cannot start reports at once, and its report lets go of recorder_.
    auto recorder = recorder_;
    recorder->record();
    if (!recorder->recorder) {
        recorder_.reset();
        return;
    }
    levelView->setHidden(false);
    levelTimer_ = RunLoop::main().scheduleTimer(0.1, true, [weakSelf](Timer&) {
        if (auto self = weakSelf.lock(); self && self->recorder_) {
            self->showLevel(self->recorder_->powerLevel());
        }
    });
}

void QVWriteCommentView::stopRecording() {
    if (levelTimer_) {
        levelTimer_->invalidate();
        levelTimer_.reset();
    }
    levelView->setHidden(true);
    if (recorder_) {
        recorder_->stop();
    }
}
