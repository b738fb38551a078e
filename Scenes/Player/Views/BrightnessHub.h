#pragma once
// The square overlay that shows the screen brightness as 16 bars while the user changes it; one shared
// instance serves the application. It hides itself 2 s after the last change (a short fade).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

class Notification;
class Timer;

class BrightnessHub : public UIView {
  public:
    // Made on first use (centred on the main screen, placed in the window) and kept for the process.
    static std::shared_ptr<BrightnessHub> sharedHub();
    static std::shared_ptr<BrightnessHub> create(CGRect frame);
    explicit BrightnessHub(CGRect frame) : UIView(frame) {}
    ~BrightnessHub() override;
    std::string className() const override { return "BrightnessHub"; }

    static constexpr int kLevels = 16;
    static constexpr double kShowSeconds = 2;
    static constexpr double kFadeSeconds = 0.15;

    std::shared_ptr<Timer> disMissTimer;
    std::vector<UIViewPtr> volViewArray;
    double brightness() const { return brightness_; }
    void setBrightness(double brightness);

    void dismissSelf();
    void addToWindow();
    void orientationDidChange(const Notification& notification);

  private:
    void build();
    double brightness_ = 0;
    std::uint64_t orientationToken_ = 0;
};

using BrightnessHubPtr = std::shared_ptr<BrightnessHub>;
