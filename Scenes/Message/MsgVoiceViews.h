#pragma once
// The voice bubbles of message rows. Neither plays audio: a tap flips `playing` and calls the owner's
// `playHandler` or `stopHandler`; the owner animates the speaker while the voice plays.
//   BorderLabel          a bordered text label that can become a voice bubble (speaker and length);
//                        set up once per label however often a reused row shows a voice again.
//   MsgVoiceCommentView  the green voice-reply bubble of the reply row.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"

class BorderLabel : public UILabel {
  public:
    explicit BorderLabel(CGRect frame = CGRectZero);
    std::string className() const override { return "BorderLabel"; }

    UIImageViewPtr speakerView;
    bool playing = false;
    std::function<void()> playHandler;
    std::function<void()> stopHandler;

    void setupStyle();
    // Turns the label into a voice bubble of that length; a label that already is one keeps its one
    // speaker image and its one tap recogniser.
    void setupSpeakerStyleWithTime(double seconds);
    // Shows a text comment: the speaker and the tap go away.
    void showText(const std::string& text);
    CGSize intrinsicContentSize() const override;
    // The text measured at the width left inside the margins, the margins added.
    CGSize sizeThatFits(const CGSize& size) const override;
    // The text keeps 8 points clear of every edge.
    CGRect textDrawingRect(const CGRect& bounds) const override;

    void playOrStop();
    void playVoice();
    void stopVoice();
    void startAnimation();
    void stopAnimation();

  private:
    std::shared_ptr<UITapGestureRecognizer> tap_;
};

class MsgVoiceCommentView : public UIView {
  public:
    static std::shared_ptr<MsgVoiceCommentView> make(CGRect frame, double seconds);
    explicit MsgVoiceCommentView(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "MsgVoiceCommentView"; }

    std::shared_ptr<UIButton> speakerView;
    UIImageViewPtr speakerIcon;
    UILabelPtr voiceLengthLabel;
    bool playing = false;
    std::function<void()> playHandler;
    std::function<void()> stopHandler;

    void playOrStop();
    void playVoice();
    void stopVoice();
    void startAnimation();
    void stopAnimation();
};

// The seconds as the bubbles print them (12 gives "12", 2.5 gives "2.5").
std::string msgVoiceSecondsText(double seconds);

// Plays one message voice by its audio id; the comments' voice fetch and player stand behind it. A row
// holds one, so a new voice in a row first stops the one playing there. Tests may install another
// implementation (`setFactory`).
class MsgVoicePlayer {
  public:
    using Factory = std::function<std::shared_ptr<MsgVoicePlayer>()>;
    virtual ~MsgVoicePlayer() = default;
    // Fetches and plays the voice; `finished` runs when it has played to its end.
    virtual void play(const std::string& audioId, std::function<void()> finished) = 0;
    virtual void stop() = 0;

    static void setFactory(Factory factory);
    // A new player from the installed factory, or none.
    static std::shared_ptr<MsgVoicePlayer> make();
};
