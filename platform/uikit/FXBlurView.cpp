/*
 * Formats the radius with %g, so a radius of 40 reads "blur=40".
 */
#include "platform/uikit/FXBlurView.h"

#include <cstdio>

std::string FXBlurView::debugState() const {
    char text[32];
    std::snprintf(text, sizeof text, "blur=%g", blurRadius);
    return text;
}
