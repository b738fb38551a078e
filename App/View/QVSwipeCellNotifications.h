#pragma once
// The names under which a swipe cell announces that it starts and stops showing its buttons; the side menu
// listens to pause its drag.

inline constexpr const char* QVSwipeCellEditingBeganNotification = "QVSwipeCellEditingBegan";
inline constexpr const char* QVSwipeCellEditingEndedNotification = "QVSwipeCellEditingEnded";
