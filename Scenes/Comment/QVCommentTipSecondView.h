#pragma once
// The countdown square the input bar shows in the last ten seconds of a voice recording: a large number
// that falls by one every second and rests at 0 until stopped.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class Timer;

class QVCommentTipSecondView : public UIView {
  public:
    static constexpr int kStartCount = 10;

    // 130 x 130, centred on `view`'s bounds.
    static std::shared_ptr<QVCommentTipSecondView> create(const UIView& view);
    ~QVCommentTipSecondView() override;
    std::string className() const override { return "QVCommentTipSecondView"; }

    std::shared_ptr<UIView> bgView;
    std::shared_ptr<UILabel> promptLabel;
    int countNum = kStartCount;
    std::shared_ptr<Timer> countTimer;

    // Back to 10 with a new one-second tick; a tick already running is not stopped.
    void startChangeNum();
    void stopChangeNum();
    void changeNum();
};
