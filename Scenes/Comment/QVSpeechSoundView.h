#pragma once
// The bubble of one voice comment or floor: a grey button whose width grows with the voice's length, a
// speaker icon that changes once the voice has been heard, and the length text beside it. It plays
// nothing itself: its owner wires playButton and selects it while the voice plays.

#include <cstdint>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVSpeechSoundView : public UIView {
  public:
    static constexpr const char* kHeardIcon = "15-9 半屏-评论评论已听";
    static constexpr const char* kUnheardIcon = "15-9 半屏-评论语音评论icon";

    static std::shared_ptr<QVSpeechSoundView> create();
    std::string className() const override { return "QVSpeechSoundView"; }

    std::shared_ptr<UIButton> playButton;
    std::shared_ptr<UIImageView> iconView;
    std::shared_ptr<UILabel> lengthLabel;
    bool readBool = false;

    std::int64_t soundLenght() const { return seconds_; }
    // The length text ("18 \"") and the bubble's width.
    void setSoundLenght(std::int64_t seconds);
    void setRead(bool read);
    // The bubble's width for a voice of that many seconds.
    static double bubbleWidth(std::int64_t seconds);

  private:
    std::int64_t seconds_ = 0;
};
