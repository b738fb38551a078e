#pragma once
// Layer colours settable from interface files: the border colour as a view colour, and the red colour
// value interface files read under the attribute "abc".

#include "platform/uikit/CALayer.h"

// Sets the layer's border colour to the colour's value (none clears it).
void setBorderUIColor(CALayer& layer, const UIColorPtr& colour);
// A colour made from the layer's current border colour; none when it has none.
UIColorPtr borderUIColor(const CALayer& layer);
// The red colour's value.
UIColorPtr abc(const CALayer& layer);
