#include "Scenes/Message/MsgVoiceViews.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "Scenes/Comment/QVAudioPlayer.h"
#include "Scenes/Comment/QVVoiceCommentGetRequest.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

namespace {

// The margin between a bordered label's frame and its text.
constexpr double kBorderLabelInset = 8;

// The comments' fetch and player: the voice is fetched into a WAV of this request's own and played.
class CommentVoicePlayer : public MsgVoicePlayer {
  public:
    void play(const std::string& audioId, std::function<void()> finished) override {
        stop();
        fetch_ = std::make_shared<QVVoiceCommentGetRequest>();
        fetch_->audioID = audioId;
        std::weak_ptr<QVVoiceCommentGetRequest> weakFetch = fetch_;
        fetch_->startWithCompleteBlock([this, weakFetch, finished = std::move(finished)](
                                           std::optional<std::string> file, std::shared_ptr<Error> error) {
            // A later play or stop replaced the fetch: its answer is no longer wanted.
            if (weakFetch.lock() != fetch_ || error || !file) {
                return;
            }
            audio_ = std::make_shared<QVAudioPlayer>();
            audio_->urlString = *file;
            audio_->completeHandler = finished;
            audio_->play();
        });
    }
    void stop() override {
        if (fetch_) {
            fetch_->stop();
        }
        fetch_.reset();
        if (audio_) {
            audio_->stop();
        }
        audio_.reset();
    }
    ~CommentVoicePlayer() override { stop(); }

  private:
    std::shared_ptr<QVVoiceCommentGetRequest> fetch_;
    std::shared_ptr<QVAudioPlayer> audio_;
};

MsgVoicePlayer::Factory& voicePlayerFactory() {
    static MsgVoicePlayer::Factory factory = [] { return std::make_shared<CommentVoicePlayer>(); };
    return factory;
}

std::vector<UIImagePtr> voiceFrames(const std::string& stem) {
    std::vector<UIImagePtr> frames;
    for (const char* n : {"01", "02", "03"}) {
        if (auto image = UIImage::imageNamed(stem + n)) {
            frames.push_back(image);
        }
    }
    return frames;
}

void startVoiceAnimation(const UIImageViewPtr& view, const std::string& stem) {
    if (!view) {
        return;
    }
    view->animationImages = voiceFrames(stem);
    view->animationDuration = 1;
    view->animationRepeatCount = 0;
    view->startAnimating();
}

}  // namespace

std::string msgVoiceSecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

void MsgVoicePlayer::setFactory(Factory factory) {
    voicePlayerFactory() = std::move(factory);
}

std::shared_ptr<MsgVoicePlayer> MsgVoicePlayer::make() {
    auto& factory = voicePlayerFactory();
    return factory ? factory() : nullptr;
}

BorderLabel::BorderLabel(CGRect frame) : UILabel(frame) {
    setupStyle();
}

void BorderLabel::setupStyle() {
    layer()->borderWidth = 1;
    layer()->borderColor = UIColor::colorWithHexString("e4e4e4");
    setBackgroundColor(UIColor::colorWithHexString("fbfbfb"));
    setTextColor(UIColor::colorWithHexString("666666"));
}

void BorderLabel::setupSpeakerStyleWithTime(double seconds) {
    if (!speakerView) {
        speakerView = std::make_shared<UIImageView>(CGRect{0, 0, 30, 30});
        speakerView->setImage(UIImage::imageNamed("15-17 消息语音评论"));
    }
    if (!speakerView->superview()) {
        addSubview(speakerView);
    }
    setText("      " + msgVoiceSecondsText(seconds) + " \"");
    if (!tap_) {
        tap_ = std::make_shared<UITapGestureRecognizer>();
        std::weak_ptr<BorderLabel> weak = std::dynamic_pointer_cast<BorderLabel>(shared_from_this());
        tap_->addTarget(weak, [weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) {
                self->playOrStop();
            }
        });
        addGestureRecognizer(tap_);
    }
    tap_->enabled = true;
}

void BorderLabel::showText(const std::string& text) {
    if (speakerView) {
        speakerView->stopAnimating();
        speakerView->removeFromSuperview();
    }
    if (tap_) {
        tap_->enabled = false;
    }
    playing = false;
    setText(text);
}

CGSize BorderLabel::intrinsicContentSize() const {
    auto size = UILabel::intrinsicContentSize();
    return CGSize{size.width + 2 * kBorderLabelInset, size.height + 2 * kBorderLabelInset};
}

CGSize BorderLabel::sizeThatFits(const CGSize& size) const {
    if (text().empty()) {
        return {0, 0};
    }
    auto inner =
        UILabel::sizeThatFits(CGSize{std::max(0.0, size.width - 2 * kBorderLabelInset), size.height});
    return CGSize{inner.width + 2 * kBorderLabelInset, inner.height + 2 * kBorderLabelInset};
}

CGRect BorderLabel::textDrawingRect(const CGRect& bounds) const {
    return CGRectInset(bounds, kBorderLabelInset, kBorderLabelInset);
}

void BorderLabel::playOrStop() {
    if (playing) {
        stopVoice();
    } else {
        playVoice();
    }
}

void BorderLabel::playVoice() {
    playing = true;
    if (playHandler) {
        playHandler();
    }
}

void BorderLabel::stopVoice() {
    playing = false;
    if (stopHandler) {
        stopHandler();
    }
}

void BorderLabel::startAnimation() {
    startVoiceAnimation(speakerView, "15-17 消息语音评论");
}

void BorderLabel::stopAnimation() {
    if (speakerView) {
        speakerView->stopAnimating();
    }
    playing = false;
}

std::shared_ptr<MsgVoiceCommentView> MsgVoiceCommentView::make(CGRect frame, double seconds) {
    auto view = std::make_shared<MsgVoiceCommentView>(frame);
    view->speakerView = std::make_shared<UIButton>(CGRect{0, 0, 142, 36});
    view->speakerIcon = std::make_shared<UIImageView>(CGRect{0, 0, 36, 36});
    view->voiceLengthLabel = std::make_shared<UILabel>(CGRect{152, 0, 50, 36});
    view->speakerIcon->setImage(UIImage::imageNamed("15-17 消息语音回复"));
    view->speakerView->addSubview(view->speakerIcon);
    view->speakerView->setBackgroundColor(UIColor::colorWithHexString("CAF59F"));
    view->speakerView->layer()->borderWidth = 1;
    view->speakerView->layer()->borderColor = UIColor::colorWithHexString("B9E7A1");
    view->speakerView->layer()->cornerRadius = 10;
    view->speakerView->setClipsToBounds(true);
    std::weak_ptr<MsgVoiceCommentView> weak = view;
    view->speakerView->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->playOrStop();
            }
        },
        UIControlEventTouchUpInside, "playOrStop");
    view->addSubview(view->speakerView);
    view->voiceLengthLabel->setTextColor(UIColor::colorWithHexString("666666"));
    view->voiceLengthLabel->setFont(UIFont::systemFontOfSize(12));
    view->voiceLengthLabel->setText(msgVoiceSecondsText(seconds) + " \"");
    view->addSubview(view->voiceLengthLabel);
    return view;
}

void MsgVoiceCommentView::playOrStop() {
    if (playing) {
        stopVoice();
    } else {
        playVoice();
    }
}

void MsgVoiceCommentView::playVoice() {
    playing = true;
    if (playHandler) {
        playHandler();
    }
}

void MsgVoiceCommentView::stopVoice() {
    playing = false;
    if (stopHandler) {
        stopHandler();
    }
}

void MsgVoiceCommentView::startAnimation() {
    startVoiceAnimation(speakerIcon, "15-17 消息语音回复");
}

void MsgVoiceCommentView::stopAnimation() {
    speakerIcon->stopAnimating();
    playing = false;
}
