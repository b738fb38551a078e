#pragma once
// The notification that asks the side menu to show, posted by the side-menu container and heard by the
// swiping tables; declared once so that both headers can be used in one source.

inline constexpr const char* QVShowRootMenuNotification = "Show Root Menu NOtification";
