#pragma once
// The dark 130-point squares the input bar lays over its host while a voice comment is held: recording
// (with a seven-bar level meter, tags 100 to 106), "let go to discard" and "too short". They are made once,
// centred on the host's view, and afterwards only shown and hidden.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVRecordOverlayView : public UIView {
  public:
    static constexpr double kSide = 130;

    std::shared_ptr<UIView> bgView;
    std::shared_ptr<UIImageView> promptImageView;
    std::shared_ptr<UILabel> promptLabel;

  protected:
    // Centres the square on `view`'s bounds and fills it; an icon x below 0 centres the icon horizontally.
    void build(const UIView& view, const std::string& icon, double iconX, double iconY,
               const std::string& text);
};

class QVRecordingView : public QVRecordOverlayView {
  public:
    static constexpr long kFirstBarTag = 100;
    static constexpr int kBars = 7;

    static std::shared_ptr<QVRecordingView> create(const UIView& view);
    std::string className() const override { return "QVRecordingView"; }

    std::vector<std::shared_ptr<UIView>> indicatorViewArray;

    int level() const { return level_; }
    // Lights the bars whose index is below the level.
    void setLevel(int level);

  private:
    int level_ = 0;
};

class QVDiscardingView : public QVRecordOverlayView {
  public:
    static std::shared_ptr<QVDiscardingView> create(const UIView& view);
    std::string className() const override { return "QVDiscardingView"; }
};

class QVRecordTimeShortView : public QVRecordOverlayView {
  public:
    static std::shared_ptr<QVRecordTimeShortView> create(const UIView& view);
    std::string className() const override { return "QVRecordTimeShortView"; }
};
