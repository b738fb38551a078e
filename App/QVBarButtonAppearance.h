#pragma once
// The look the launch gives every bar button item: the back button's background image by control state and
// the offset of its title, which pushes back titles out of sight. It is the bar button items' own
// appearance, which navigation bars draw their back buttons with.

#include "platform/uikit/UIBarButtonItem.h"

using QVBarButtonAppearance = UIBarButtonItemAppearance;
