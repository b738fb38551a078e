#pragma once
// A pan that only starts from a finger put down near one of the chosen edges of the screen (the root of
// the touched view tree).

#include "platform/uikit/UIPanGestureRecognizer.h"

enum UIRectEdge : unsigned {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1 << 0,
    UIRectEdgeLeft = 1 << 1,
    UIRectEdgeBottom = 1 << 2,
    UIRectEdgeRight = 1 << 3,
    UIRectEdgeAll = UIRectEdgeTop | UIRectEdgeLeft | UIRectEdgeBottom | UIRectEdgeRight,
};

class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
  public:
    unsigned edges = UIRectEdgeNone;

    // How close to an edge the first finger must land.
    static constexpr double kEdgeMargin = 20;

  protected:
    bool acceptsFirstTouch(const UITouch& touch) const override;
};
