/*
 * Provides the single shared screen, created on first use, and clamps brightness changes.
 */
#include "platform/uikit/UIScreen.h"

#include <algorithm>

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

void UIScreen::setBrightness(double brightness) {
    brightness_ = std::clamp(brightness, 0.0, 1.0);
}
