#pragma once
// The 64 pt bar along the top of the player's full-screen covers (time-out, network error, replay), holding
// the 44 pt back button at its bottom left.

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

struct PlayerOverlayTopBar {
    UIViewPtr bar;
    UIButtonPtr back;
};

// Adds the bar to `cover`; the back button shows `backImage` when one is named.
PlayerOverlayTopBar addPlayerOverlayTopBar(const UIViewPtr& cover, const char* backImage);
