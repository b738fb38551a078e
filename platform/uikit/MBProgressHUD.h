#pragma once
// The progress and toast overlay: a rounded panel over a view with a spinner (or text only), a label and
// a detail label. It is shown and hidden (optionally fading on the run loop's clock), can hide itself after
// a delay and remove itself from its view when hidden. Each delayed hide is scheduled on its own, as on
// the phone: a later show does not cancel an earlier delayed hide. With user interaction off, touches pass
// through to the views beneath.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class Timer;

enum class MBProgressHUDMode { Indeterminate, Text };

class MBProgressHUD : public UIView {
  public:
    // Covers `view`'s bounds; add it to `view` yourself, or use showHUDAddedTo.
    explicit MBProgressHUD(const std::shared_ptr<UIView>& view);
    ~MBProgressHUD() override;
    std::string className() const override { return "MBProgressHUD"; }
    std::string debugText() const override { return label_->text(); }

    // A new HUD over `view`, removed from it when hidden, shown at once.
    static std::shared_ptr<MBProgressHUD> showHUDAddedTo(const std::shared_ptr<UIView>& view, bool animated);
    // The topmost HUD among `view`'s direct subviews, or null.
    static std::shared_ptr<MBProgressHUD> HUDForView(const std::shared_ptr<UIView>& view);
    static std::vector<std::shared_ptr<MBProgressHUD>> allHUDsForView(const std::shared_ptr<UIView>& view);
    // Hides (and removes once hidden) the topmost HUD, or every HUD, among `view`'s direct subviews.
    static bool hideHUDForView(const std::shared_ptr<UIView>& view, bool animated);
    static size_t hideAllHUDsForView(const std::shared_ptr<UIView>& view, bool animated);

    MBProgressHUDMode mode() const { return mode_; }
    void setMode(MBProgressHUDMode mode);
    const UILabelPtr& label() const { return label_; }
    const UILabelPtr& detailsLabel() const { return detailsLabel_; }
    bool removeFromSuperViewOnHide = false;

    void show(bool animated);
    void hide(bool animated);
    // Hides after `delay` seconds on the main run loop.
    void hide(bool animated, double delay);
    // Shown, and no hide has started since.
    bool isShowing() const { return showing_; }

    void layoutSubviews() override;

    // Fade time of animated showing and hiding.
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kMargin = 20;

  private:
    void finishHiding();

    MBProgressHUDMode mode_ = MBProgressHUDMode::Indeterminate;
    std::shared_ptr<UIView> bezel_;
    std::shared_ptr<UIActivityIndicatorView> indicator_;
    UILabelPtr label_;
    UILabelPtr detailsLabel_;
    bool showing_ = false;
    // Bumped by every show and hide; a fade that finds it changed was overtaken.
    unsigned generation_ = 0;
    std::vector<std::shared_ptr<Timer>> delayedHides_;
};

using MBProgressHUDPtr = std::shared_ptr<MBProgressHUD>;
