#pragma once
// Cells keep background views that cover them and follow their size; this swaps one such view for another.

#include "platform/uikit/UIView.h"

// Puts `view` in `slot`: the old view leaves its superview, the new one (if any) is set to follow its
// superview's size. Placing the new one is left to the caller.
void replaceFillingView(UIViewPtr& slot, UIViewPtr view);
