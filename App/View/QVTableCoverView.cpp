/*
 * Lets touches through a hole in the cover and fires a click handler for the rest.
 */
#include "App/View/QVTableCoverView.h"

std::string QVTableCoverView::className() const {
    return "QVTableCoverView";
}

bool QVTableCoverView::pointInside(const CGPoint& point) const {
    if (CGRectContainsPoint(unContainedArea, point)) {
        return false;
    }
    if (clickHandler) {
        // Emptied before the call, so a handler set during it survives.
        auto handler = std::move(clickHandler);
        clickHandler = nullptr;
        handler();
    }
    return true;
}
