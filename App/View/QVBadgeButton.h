#pragma once
// An icon-over-title button with a small red dot at its upper right (the side bar's news button).

#include <memory>
#include <optional>

#include "App/View/QVIconTitleVerticalButton.h"

class QVBadgeButton : public QVIconTitleVerticalButton {
  public:
    explicit QVBadgeButton(CGRect frame = CGRectZero) : QVIconTitleVerticalButton(frame), badgeFlag_(false) {}
    std::string className() const override { return "QVBadgeButton"; }

    std::optional<bool> badgeFlag() const { return badgeFlag_; }
    // Shows the dot when true and hides it when false, making it on first use.
    void setBadgeFlag(bool flag);
    UIViewPtr badgeView() const { return badgeView_; }

  private:
    std::optional<bool> badgeFlag_;
    UIViewPtr badgeView_;
};
