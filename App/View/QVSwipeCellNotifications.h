#pragma once
// The names under which a swipe cell announces that it starts and stops showing its buttons; the side menu
// listens to pause its drag. And the name under which the side menu announces that it opens, which closes
// an open swipe cell.

inline constexpr const char* QVSwipeCellEditingBeganNotification = "QVSwipeCellEditingBegan";
inline constexpr const char* QVSwipeCellEditingEndedNotification = "QVSwipeCellEditingEnded";
// Posted by the reveal container, with no object, each time the side menu opens.
inline constexpr const char* QVShowRootMenuNotification = "Show Root Menu NOtification";
