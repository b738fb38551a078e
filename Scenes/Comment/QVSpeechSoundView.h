#pragma once
// The bubble of one voice comment or floor: a grey button whose width grows with the voice's length, a
// speaker icon on it that animates while the button is selected and changes once the voice has been heard,
// and the length text beside it. It plays nothing itself: its owner wires playButton and selects it while
// the voice plays.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVSpeechSoundView : public UIView {
  public:
    static constexpr const char* kHeardIcon = "15-9 半屏-评论评论已听";
    static constexpr const char* kUnheardIcon = "15-9 半屏-评论语音评论icon";
    static constexpr const char* kPlayingFrames[] = {"15-9 半屏-评论声音播放01", "15-9 半屏-评论声音播放02",
                                                     "15-9 半屏-评论声音播放03"};
    // Longer voices are shown as this long.
    static constexpr std::int64_t kLongestSeconds = 300;
    // Past this length the bubble stops growing.
    static constexpr std::int64_t kWidestSeconds = 150;

    // The bubble keeps 10 pt above it and 15 pt below it inside the view.
    static constexpr double kBubbleTop = 10;
    static constexpr double kBubbleHeight = 26;
    static constexpr double kBubbleBottom = 15;

    static std::shared_ptr<QVSpeechSoundView> create();
    ~QVSpeechSoundView() override;
    std::string className() const override { return "QVSpeechSoundView"; }
    // As high as the bubble with its margins; an owner's lower height wish yields to it, so a row sized from
    // its constraints holds the whole bubble.
    CGSize intrinsicContentSize() const override;

    std::shared_ptr<UIImageView> playImageView;
    std::shared_ptr<UIButton> playButton;
    std::shared_ptr<UILabel> soundSecondLabel;
    bool readBool = false;

    std::int64_t soundLenght() const { return seconds_; }
    // Stores the length (at most 300 s), writes its text and lays the bubble out again.
    void setSoundLenght(std::int64_t seconds);
    // Marks the voice heard or not, with the matching icon.
    void setReadBool(bool read);
    // The bubble's width for a voice of that many seconds.
    static double bubbleWidth(std::int64_t seconds);
    // "18 \"" up to a minute, "1' 1\"" past it.
    static std::string lengthText(std::int64_t seconds);

  private:
    std::int64_t seconds_ = 0;
    std::uint64_t selectedToken_ = 0;
};
