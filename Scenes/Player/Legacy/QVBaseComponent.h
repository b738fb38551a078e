#pragma once
// The base view of the component-based player overlay: a view that re-lays itself out for the full-size or
// the half-size player when asked; the base does nothing on either request and keeps no components.

#include <memory>

#include "platform/uikit/UIView.h"

class QVBaseComponent : public UIView {
  public:
    using UIView::UIView;
    std::string className() const override { return "QVBaseComponent"; }

    virtual void remakeForFullSize() {}
    virtual void remakeForHalfSize() {}
    // A plain component keeps nothing: only a composite holds components.
    virtual void addComponent(const std::shared_ptr<QVBaseComponent>& component) { (void)component; }
};
