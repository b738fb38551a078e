#pragma once
// A two-stage animation for table rows: the second stage starts only when the first ran to its end, and the
// completion only when every stage did; a stage that is interrupted ends the chain.

#include <functional>

#include "platform/uikit/UITableViewCell.h"

// Both stages begin from the current state and let the user touch the row meanwhile.
void transitionAnimation(UITableViewCell& cell, std::function<void()> animation0, double duration0,
                         std::function<void()> animation1, double duration1,
                         std::function<void()> completion);
