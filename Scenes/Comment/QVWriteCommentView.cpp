#include "Scenes/Comment/QVWriteCommentView.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/API/QVRequestWithResponseBase.h"
#include "App/API/QVUserSession.h"
#include "App/API/UIDevice+QV.h"
#include "App/QVShellRegistry.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Comment/QVAudioRecorder.h"
#include "Scenes/Comment/QVCommentTipSecondView.h"
#include "Scenes/Comment/QVRecordOverlayView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// Decodes the UTF-8 code point at `at` and moves past it; a broken byte counts as one code point of its own.
char32_t nextCodePoint(const std::string& text, std::size_t& at) {
    auto byte = static_cast<unsigned char>(text[at]);
    int length = byte < 0x80           ? 1
                 : (byte >> 5) == 0x6  ? 2
                 : (byte >> 4) == 0xe  ? 3
                 : (byte >> 3) == 0x1e ? 4
                                       : 1;
    if (at + length > text.size()) {
        length = 1;
    }
    char32_t point = length == 1 ? byte : byte & (0xff >> (length + 1));
    for (int i = 1; i < length; ++i) {
        point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3f);
    }
    at += length;
    return point;
}

// Code points that belong to the character before them: combining marks, variation selectors, emoji
// skin tones, tag characters and the enclosing keycap.
bool extendsCharacter(char32_t point) {
    return (point >= 0x300 && point <= 0x36f) || (point >= 0x1ab0 && point <= 0x1aff) ||
           (point >= 0x1dc0 && point <= 0x1dff) || (point >= 0x20d0 && point <= 0x20ff) ||
           (point >= 0xfe00 && point <= 0xfe0f) || (point >= 0xfe20 && point <= 0xfe2f) ||
           (point >= 0x1f3fb && point <= 0x1f3ff) || (point >= 0xe0020 && point <= 0xe007f) ||
           (point >= 0xe0100 && point <= 0xe01ef);
}

bool isRegionalIndicator(char32_t point) {
    return point >= 0x1f1e6 && point <= 0x1f1ff;
}

// The byte offsets where the characters the user sees begin: an emoji joined with zero-width joiners, a
// flag (two regional indicators) or a letter with its marks is one character.
std::vector<std::size_t> characterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    bool joinNext = false;
    bool openFlag = false;
    for (std::size_t at = 0; at < text.size();) {
        auto start = at;
        auto point = nextCodePoint(text, at);
        bool joins = joinNext || extendsCharacter(point) || point == 0x200d ||
                     (openFlag && isRegionalIndicator(point));
        if (!joins || starts.empty()) {
            starts.push_back(start);
        }
        openFlag = isRegionalIndicator(point) && !(joins && openFlag);
        joinNext = point == 0x200d;
    }
    return starts;
}

// The service takes at most 1000 characters: a longer comment is cut to 997 and marked as cut.
std::string shortenedComment(const std::string& text) {
    constexpr std::size_t kMost = 1000;
    constexpr std::size_t kKept = 997;
    auto starts = characterStarts(text);
    if (starts.size() < kMost) {
        return text;
    }
    return text.substr(0, starts[kKept]) + "...";
}

void setShown(const std::shared_ptr<UIView>& overlay, bool shown) {
    if (overlay) {
        overlay->setHidden(!shown);
    }
}

}  // namespace

std::shared_ptr<QVWriteCommentView> QVWriteCommentView::create(const std::shared_ptr<UIView>& rootView) {
    auto bar = std::make_shared<QVWriteCommentView>();
    bar->setFrame({{0, 0}, {320, 50}});
    bar->setupUI();
    if (rootView) {
        rootView->addSubview(bar);
        auto bottom = mas_makeConstraints(
            bar, [&](MASConstraintMaker& make) { make.bottom().equalTo(mas_bottom(rootView)); });
        bar->bottomConstraint_ = bottom.empty() ? nullptr : bottom.front();
        mas_makeConstraints(bar, [&](MASConstraintMaker& make) {
            make.left().equalTo(mas_left(rootView));
            make.width().equalTo(mas_width(rootView));
        });
        auto height =
            mas_makeConstraints(bar, [&](MASConstraintMaker& make) { make.height().equalTo(kBarHeight); });
        bar->heightConstraint_ = height.empty() ? nullptr : height.front();
    }
    return bar;
}

QVWriteCommentView::~QVWriteCommentView() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (translucenceView) {
        translucenceView->removeFromSuperview();
    }
    stopTimers();
    if (tooShortTimer_) {
        tooShortTimer_->invalidate();
    }
}

void QVWriteCommentView::setupUI() {
    setBackgroundColor(UIColor::colorWithHexString("#f3f3f3"));
    selectButton = UIButton::buttonWithType(UIButtonType::Custom);
    selectButton->accessibilityLabel = "切换输入";
    selectButton->setImage(imageWithName(kVoiceModePressedImage), UIControlStateHighlighted);
    selectButton->setImage(imageWithName(kTextModeSelectedImage), UIControlStateSelected);
    commentTextView = std::make_shared<UITextView>();
    commentTextView->accessibilityLabel = "评论输入";
    commentTextView->setFont(UIFont::systemFontOfSize(15));
    commentTextView->textColor = UIColor::colorWithHexString("#444444");
    commentTextView->layer()->cornerRadius = 5;
    commentTextView->layer()->borderWidth = 0.5;
    commentTextView->layer()->borderColor = UIColor::colorWithHexString("#d5d5d5");
    // The keyboard's return key sends, and only once there is text.
    commentTextView->returnKeyType = UIReturnKeyType::Send;
    commentTextView->enablesReturnKeyAutomatically = true;
    placeholderLabel = std::make_shared<UILabel>();
    placeholderLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    placeholderLabel->setFont(UIFont::systemFontOfSize(14));
    audioButton = UIButton::buttonWithType(UIButtonType::Custom);
    audioButton->setTitle(kReleaseTitle, UIControlStateSelected);
    audioButton->setTitleColor(UIColor::colorWithHexString("#666666"), UIControlStateNormal);
    audioButton->setTitleColor(UIColor::colorWithHexString("#ffffff"), UIControlStateSelected);
    audioButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    audioButton->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("#f5f5f5"), {1, 1}),
                                    UIControlStateNormal);
    audioButton->setBackgroundImage(imageWithColor(*UIColor::colorWithHexString("#fc5242b"), {1, 1}),
                                    UIControlStateSelected);
    audioButton->layer()->cornerRadius = 5;
    audioButton->layer()->borderWidth = 0.5;
    audioButton->layer()->borderColor = UIColor::colorWithHexString("#dfdfdf");
    audioButton->setClipsToBounds(true);
    audioButton->setUserInteractionEnabled(false);
    audioaButtonView = std::make_shared<UIView>();
    audioaButtonView->setBackgroundColor(UIColor::clearColor());
    writeButton = UIButton::buttonWithType(UIButtonType::Custom);
    writeButton->accessibilityLabel = "登录后评论";
    writeButton->setBackgroundColor(UIColor::clearColor());
    layoutSubviews();
    // The cover comes last so that, while shown, it takes every touch on the bar.
    for (const auto& view : std::vector<UIViewPtr>{selectButton, commentTextView, placeholderLabel,
                                                   audioButton, audioaButtonView, writeButton}) {
        addSubview(view);
    }
    std::weak_ptr<QVWriteCommentView> weakSelf =
        std::static_pointer_cast<QVWriteCommentView>(shared_from_this());
    selectButton->addAction(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) {
                self->switchingVoiceTextComments();
            }
        },
        UIControlEventTouchUpInside);
    commentTextView->setDelegate(std::static_pointer_cast<QVWriteCommentView>(shared_from_this()));
    writeButton->addAction(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) {
                self->writeComment();
            }
        },
        UIControlEventTouchDown);
    gestureRecognizer = std::make_shared<UILongPressGestureRecognizer>();
    gestureRecognizer->minimumPressDuration = kMinimumPressDuration;
    gestureRecognizer->cancelsTouchesInView = false;
    gestureRecognizer->addTarget(weakSelf, [weakSelf](UIGestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) {
            self->observeLongPressEvent(recognizer);
        }
    });
    audioaButtonView->addGestureRecognizer(gestureRecognizer);
    audioRecorder = std::make_shared<QVAudioRecorder>();

    translucenceView = std::make_shared<UIView>();
    translucenceView->setBackgroundColor(UIColor::clearColor());
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(weakSelf, [weakSelf](UIGestureRecognizer&) {
        if (auto self = weakSelf.lock()) {
            self->gestureCommentHide();
        }
    });
    translucenceView->addGestureRecognizer(tap);

    auto& center = NotificationCenter::defaultCenter();
    // Every keyboard of the process moves the bar, also while the bar is hidden.
    center.addObserver(this, UIKeyboardWillShowNotification, nullptr, [weakSelf](const Notification& note) {
        if (auto self = weakSelf.lock()) {
            self->keyboardWillShow(note.userInfo());
        }
    });
    center.addObserver(this, UIKeyboardWillHideNotification, nullptr, [weakSelf](const Notification&) {
        if (auto self = weakSelf.lock()) {
            self->keyboardDidHide();
        }
    });
    center.addObserver(this, QVLoginNotification, nullptr, [weakSelf](const Notification&) {
        if (auto self = weakSelf.lock()) {
            self->setLoggedIn(true);
        }
    });
    center.addObserver(this, QVLogoutNotification, nullptr, [weakSelf](const Notification&) {
        if (auto self = weakSelf.lock()) {
            self->setLoggedIn(false);
        }
    });
    setLoggedIn(QVUserSession::isLoggedIn());
    // Voice mode until the user has chosen written comments once.
    setWrittenMode(getChooseState());
    setPlaceholder(placeholder);
}

void QVWriteCommentView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    auto parent = superview();
    if (parent && !recordingView) {
        rootView = parent;
        buildOverlays(parent);
    }
}

void QVWriteCommentView::buildOverlays(const std::shared_ptr<UIView>& root) {
    recordingView = QVRecordingView::create(*root);
    discardingView = QVDiscardingView::create(*root);
    recordTimeShortView = QVRecordTimeShortView::create(*root);
    tipCommentView = QVCommentTipSecondView::create(*root);
    showPowerLevel();
    for (const auto& overlay :
         std::vector<UIViewPtr>{recordingView, discardingView, recordTimeShortView, tipCommentView}) {
        overlay->setHidden(true);
        root->addSubview(overlay);
    }
}

void QVWriteCommentView::layoutSubviews() {
    UIView::layoutSubviews();
    auto size = bounds().size;
    selectButton->setFrame({{0, size.height - 50}, {50, 50}});
    // The field fills the rest but 10 pt at the right, 7 pt above and below.
    CGRect field{{50, 7}, {std::max(0.0, size.width - 60), std::max(0.0, size.height - 14)}};
    commentTextView->setFrame(field);
    audioButton->setFrame(field);
    audioaButtonView->setFrame(field);
    placeholderLabel->setFrame({{field.origin.x + 5, field.origin.y}, {200, 36}});
    writeButton->setFrame(bounds());
}

bool QVWriteCommentView::textViewShouldChangeTextInRange(UITextView& textView, NSRange,
                                                         const std::string& text) {
    if (text != "\n") {
        textView.textColor = UIColor::colorWithHexString("#444444");
        return true;
    }
    // The line break is the send key's, not the comment's: a text kept after a failed send goes again as
    // typed.
    sendText();
    return false;
}

void QVWriteCommentView::textViewDidChange(UITextView& textView) {
    placeholderLabel->setHidden(!textView.text().empty());
    // The bar grows with the text, line by line, up to 116 pt; beyond that the field scrolls.
    auto inset = textView.textContainerInset();
    double used = textView.contentSize().height - inset.top - inset.bottom;
    double height = std::min(used + 16, kMostFieldHeight);
    setBarHeight(height + 16);

    auto caret = textView.caretRect();
    double visibleBottom = textView.contentOffset().y + textView.bounds().size.height -
                           textView.contentInset().bottom - textView.contentInset().top;
    double overflow = CGRectGetMaxY(caret) - visibleBottom;
    if (overflow > 0) {
        // A little more than needed, so the caret does not sit on the field's very edge.
        textView.setContentOffset({textView.contentOffset().x, textView.contentOffset().y + overflow + 7},
                                  false);
    }
}

void QVWriteCommentView::textViewDidEndEditing(UITextView&) {
    setBarHeight(kBarHeight);
}

void QVWriteCommentView::setBarHeight(double height) {
    if (heightConstraint_) {
        heightConstraint_->setOffset(height);
    }
    if (auto root = rootView.lock()) {
        root->layoutIfNeeded();
    }
}

void QVWriteCommentView::setLoggedIn(bool loggedIn) {
    loggedIn_ = loggedIn;
    writeButton->setHidden(loggedIn);
    selectButton->setUserInteractionEnabled(loggedIn);
    audioButton->setTitle(loggedIn ? kHoldTitle : kLoginFirstTitle, UIControlStateNormal);
}

void QVWriteCommentView::writeComment() {
    auto& shell = QVShellRegistry::shared();
    auto login = shell.initialLoginScreen ? shell.initialLoginScreen() : nullptr;
    auto root = rootView.lock();
    if (!login || !root) {
        return;
    }
    // The screen that shows the root view: the first controller above it, else the root view's own.
    std::shared_ptr<UIViewController> presenter;
    for (auto view = root->superview(); view && !presenter; view = view->superview()) {
        presenter = view->owningViewController();
    }
    if (!presenter) {
        presenter = root->owningViewController();
    }
    if (!presenter) {
        return;
    }
    if (shell.onLoginFinished) {
        std::weak_ptr<QVWriteCommentView> weakSelf =
            std::static_pointer_cast<QVWriteCommentView>(shared_from_this());
        shell.onLoginFinished(login, [weakSelf](bool success) {
            auto self = weakSelf.lock();
            if (auto d = self && success ? self->delegate.lock() : nullptr) {
                d->loginRefreshComments();
            }
        });
    }
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(presenter);
        navigation && shell.loginOpensOver && !navigation->viewControllers().empty()) {
        shell.loginOpensOver(navigation->viewControllers().back());
    }
    presenter->presentViewController(UINavigationController::create(login), true);
}

void QVWriteCommentView::setKeyboardHight(double offset) {
    keyboardHight = offset;
    changeInputHeight(offset);
}

void QVWriteCommentView::changeInputHeight(double offset) {
    if (bottomConstraint_) {
        bottomConstraint_->setOffset(offset);
    }
    if (auto root = rootView.lock()) {
        root->layoutIfNeeded();
    }
}

void QVWriteCommentView::keyboardWillShow(const nlohmann::json& userInfo) {
    auto end = UIKeyboard::rectFromUserInfo(userInfo, UIKeyboardFrameEndUserInfoKey);
    setKeyboardHight(end ? -end->size.height : 0);
    auto root = rootView.lock();
    if (!root) {
        return;
    }
    if (!translucenceView->superview()) {
        if (superview() == root) {
            root->insertSubviewBelow(translucenceView, shared_from_this());
        } else {
            root->addSubview(translucenceView);
        }
    }
    translucenceView->setFrame(root->frame());
}

void QVWriteCommentView::keyboardDidHide() {
    setKeyboardHight(0);
    translucenceView->removeFromSuperview();
}

void QVWriteCommentView::gestureCommentHide() {
    commentTextView->resignFirstResponder();
    setPlaceholder(kDefaultPlaceholder);
    if (auto d = delegate.lock()) {
        d->cancelCommentReply();
    }
}

void QVWriteCommentView::setWrittenMode(bool written) {
    setReplyState(!written);
    selectButton->setSelected(written);
    commentTextView->setHidden(!written);
    placeholderLabel->setHidden(!written || !commentTextView->text().empty());
    setChooseState(written);
}

void QVWriteCommentView::switchingVoiceTextComments() {
    bool written = !isWrittenMode();
    setWrittenMode(written);
    if (written) {
        commentTextView->becomeFirstResponder();
    } else {
        commentTextView->resignFirstResponder();
    }
}

void QVWriteCommentView::setReplyState(bool voice) {
    audioButton->setHidden(!voice);
    audioaButtonView->setHidden(!voice);
    if (voice) {
        selectButton->setImage(imageWithName(kVoiceModeImage), UIControlStateNormal);
        return;
    }
    selectButton->setImage(imageWithName(kTextModeImage), UIControlStateNormal);
    selectButton->setImage(imageWithName(kTextModeSelectedImage), UIControlStateSelected);
}

void QVWriteCommentView::setChooseState(bool written) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(written, kCommentStateKey);
    defaults->synchronize();
}

bool QVWriteCommentView::getChooseState() {
    return UserDefaults::standardUserDefaults()->boolForKey(kCommentStateKey);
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
        d->sendWrittenComment(shortenedComment(text));
    }
    return true;
}

void QVWriteCommentView::writtenCommentSettled(bool accepted) {
    awaitingSend_ = false;
    if (accepted) {
        commentTextView->setText("");
        setPlaceholder(kDefaultPlaceholder);
    }
}

bool QVWriteCommentView::isRecording() const {
    return audioRecorder->recorder && audioRecorder->recorder->isRecording();
}

void QVWriteCommentView::observeLongPressEvent(UIGestureRecognizer& recognizer) {
    auto state = recognizer.state();
    if (!isMicrophoneGranted()) {
        // Reported once per press, however long the finger stays.
        if (!checkMicrophoneState_) {
            checkMicrophoneState_ = true;
            if (auto d = delegate.lock()) {
                d->jumpToAppSetting();
            }
        }
        if (state == UIGestureRecognizerState::Began) {
            checkMicrophoneState_ = true;
        } else if (state == UIGestureRecognizerState::Ended || state == UIGestureRecognizerState::Cancelled) {
            checkMicrophoneState_ = false;
        }
        return;
    }
    switch (state) {
        case UIGestureRecognizerState::Began:
            beginRecording();
            break;
        case UIGestureRecognizerState::Changed:
            fingerMoved(recognizer.locationInView(audioaButtonView.get()).y);
            break;
        // A press the system takes away ends as a lifted finger does.
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
            endPress();
            break;
        default:
            break;
    }
}

void QVWriteCommentView::beginRecording() {
    std::weak_ptr<QVWriteCommentView> weakSelf =
        std::static_pointer_cast<QVWriteCommentView>(shared_from_this());
    audioRecorder->completeHandler = [weakSelf](std::optional<QVAudioInfo> info, std::shared_ptr<Error>) {
        if (auto self = weakSelf.lock()) {
            self->recordingFinished(info);
        }
    };
    audioRecorder->record();
    // A recorder that cannot start has reported already: the press stays idle.
    if (!isRecording()) {
        return;
    }
    setShown(recordingView, true);
    deleteBool_ = false;
    auto& loop = RunLoop::main();
    timer_ = loop.scheduleTimer(kLevelInterval, true, [weakSelf](Timer&) {
        if (auto self = weakSelf.lock()) {
            self->showPowerLevel();
        }
    });
    longTimer_ = loop.performAfter(kLimitSeconds, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->recordingLongSend();
        }
    });
    longTipTimer_ = loop.performAfter(kCountdownSeconds, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->recordingTip();
        }
    });
    trigerTipTimer_ = false;
    audioButton->setSelected(true);
    if (auto d = delegate.lock()) {
        d->recordVoiceComments();
    }
}

void QVWriteCommentView::fingerMoved(double y) {
    if (longBool_ || !timer_) {
        return;
    }
    if (y > kDiscardLine) {
        setShown(trigerTipTimer_ ? std::static_pointer_cast<UIView>(tipCommentView)
                                 : std::static_pointer_cast<UIView>(recordingView),
                 true);
        setShown(discardingView, false);
        deleteBool_ = false;
        return;
    }
    setShown(recordingView, false);
    setShown(tipCommentView, false);
    setShown(discardingView, true);
    deleteBool_ = true;
    if (auto d = delegate.lock()) {
        d->cancelCommentReply();
    }
}

void QVWriteCommentView::endPress() {
    if (longBool_) {
        // The limit has ended this press's recording already.
        longBool_ = false;
    } else if (timer_) {
        audioRecorder->stop();
        hideRecordingOverlays();
    }
    if (auto d = delegate.lock()) {
        d->endCommentReply();
    }
    stopTimers();
}

void QVWriteCommentView::showPowerLevel() {
    if (recordingView) {
        // Past the limit the level timer runs on until the release, with nothing being recorded.
        recordingView->setLevel(isRecording() ? audioRecorder->powerLevel() : 0);
    }
}

void QVWriteCommentView::recordingTip() {
    if (tipCommentView) {
        tipCommentView->setHidden(false);
        tipCommentView->stopChangeNum();
        tipCommentView->startChangeNum();
    }
    setShown(recordingView, false);
    trigerTipTimer_ = true;
    longTipTimer_.reset();
}

void QVWriteCommentView::recordingLongSend() {
    audioRecorder->stop();
    hideRecordingOverlays();
    if (longTipTimer_) {
        longTipTimer_->invalidate();
    }
    longTimer_.reset();
    longTipTimer_.reset();
    longBool_ = true;
}

void QVWriteCommentView::recordingFinished(const std::optional<QVAudioInfo>& info) {
    if (!info) {
        hideRecordingOverlays();
    } else if (info->duration < kShortestRecording) {
        setShown(recordTimeShortView, true);
        std::weak_ptr<QVWriteCommentView> weakSelf =
            std::static_pointer_cast<QVWriteCommentView>(shared_from_this());
        if (tooShortTimer_) {
            tooShortTimer_->invalidate();
        }
        tooShortTimer_ = RunLoop::main().performAfter(kTooShortShownSeconds, [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            if (auto d = self->delegate.lock()) {
                d->cancelCommentReply();
            }
            setShown(self->recordTimeShortView, false);
        });
    } else if (!deleteBool_) {
        if (auto d = delegate.lock()) {
            d->sendVoiceComment(*info);
        }
    }
    deleteBool_ = false;
}

void QVWriteCommentView::hideRecordingOverlays() {
    setShown(recordingView, false);
    setShown(discardingView, false);
    if (tipCommentView) {
        tipCommentView->stopChangeNum();
        tipCommentView->setHidden(true);
    }
    audioButton->setSelected(false);
}

void QVWriteCommentView::stopTimers() {
    for (auto* timer : {&timer_, &longTimer_, &longTipTimer_}) {
        if (*timer) {
            (*timer)->invalidate();
            timer->reset();
        }
    }
}
