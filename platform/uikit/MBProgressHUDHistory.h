#pragma once
// The texts of the progress HUDs that have started to hide, for a harness that looks at the screen only
// between runs of the main loop: a one-second message shown and hidden within one run still counts as
// shown.

#include <string>
#include <vector>

// The texts hidden since the last call, oldest first; the list starts over.
std::vector<std::string> takeHiddenHUDTexts();
