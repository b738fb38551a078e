/*
 * Detaches the old view before the slot lets go of it; a null view just empties the slot.
 */
#include "platform/uikit/FillingView.h"

void replaceFillingView(UIViewPtr& slot, UIViewPtr view) {
    if (slot) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        slot->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    }
}
