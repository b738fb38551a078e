#pragma once
// The alerts on screen, in the order they were shown, for tests to read and answer (the phone would show
// them to the user). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/VisibleAlert.h"

class AlertRegistry {
  public:
    static std::vector<std::shared_ptr<VisibleAlert>> visibleAlerts();
    // The most recently shown alert still on screen, or null.
    static std::shared_ptr<VisibleAlert> topAlert();
    // Presses a button of the top alert, by index or by its title; false when there is none to press.
    static bool pressButton(size_t index);
    static bool pressButton(const std::string& title);

    // For alerts: `keepAlive` holds one that nothing else owns while it shows (an alert view).
    static void track(const std::shared_ptr<VisibleAlert>& alert, bool keepAlive);
    static void untrack(const VisibleAlert* alert);
    // Forgets every alert (between tests).
    static void reset();
};
