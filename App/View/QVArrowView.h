#pragma once
// The small triangle that joins a pop-up menu to the control that opened it; it points the way its menu
// says and is drawn in translucent black.

#include <memory>

#include "App/View/QVArrowMenu.h"
#include "platform/uikit/UIView.h"

class QVArrowView : public UIView {
  public:
    // The form loaded from an interface file: no menu, so nothing is drawn.
    QVArrowView() = default;
    QVArrowView(CGRect frame, std::shared_ptr<QVArrowMenu> menuController);
    std::string className() const override { return "QVArrowView"; }

    std::shared_ptr<QVArrowMenu> menuController;

    // Fills the triangle into the current image context (none open: nothing happens).
    void drawRect(const CGRect& rect) override;
};

using QVArrowViewPtr = std::shared_ptr<QVArrowView>;
