#pragma once
// Button looks the screens share: one-colour backgrounds per state, the highlighted background of icon
// buttons and the edit button of list screens' navigation bars.

#include "platform/uikit/UIButton.h"

// The background image for `state` becomes a 1 x 1 point image of the colour, which the button stretches.
void setBackgroundColor(UIButton& button, const UIColor& colour, unsigned state);
// The highlighted background becomes an image of the colour as large as the button's bounds now (an empty
// image while the bounds are empty).
void setHighlightBackgroundColor(UIButton& button, const UIColor& colour);
// A custom button showing `icon` normally and highlighted, on `colour` while highlighted.
UIButtonPtr buttonWithIcon(const UIImagePtr& icon, const UIColor& colour);
// A 50 x 30 button with title colours "444444" (normal) and "FF1E27" (highlighted) in the system font of
// size 15; its callers give it a title and an action.
UIButtonPtr navigationEditBtn();
