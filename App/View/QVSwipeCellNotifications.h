#pragma once
// The names under which a swipe cell announces that it starts and stops showing its buttons; the side menu
// listens to pause its drag. And the name under which the side menu announces that it opens, which closes
// an open swipe cell.

#include "App/View/QVRootMenuNotification.h"

inline constexpr const char* QVSwipeCellEditingBeganNotification = "QVSwipeCellEditingBegan";
inline constexpr const char* QVSwipeCellEditingEndedNotification = "QVSwipeCellEditingEnded";
