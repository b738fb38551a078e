#pragma once
// The bar at the bottom of the programme reservation list in edit mode: a select-all button and a delete
// button. It comes from the interface file "QVMenuView" (built in code); the list wires the buttons.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIView.h"

class QVMenuView : public UIView {
  public:
    static constexpr const char* kNibName = "QVMenuView";
    static constexpr double kHeight = 49;

    using UIView::UIView;
    std::string className() const override;

    // The bar from the interface file, outlets connected.
    static std::shared_ptr<QVMenuView> fromNib(UINibOwner* owner = nullptr);

    std::weak_ptr<UIButton> selectButton;
    std::weak_ptr<UIButton> deleteButton;
};

using QVMenuViewPtr = std::shared_ptr<QVMenuView>;
