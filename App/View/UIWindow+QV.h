#pragma once
// A picture of what a window shows, the source of blurred backgrounds (the user centre's head picture).

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"

// The window's views painted, after pending layout, into an image of its bounds size, not opaque, at the
// main screen's scale.
UIImagePtr snapshotScreenWithGL(UIWindow& window);
