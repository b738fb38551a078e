#pragma once
// The names of the resolution levels as the player shows them.

#include <optional>
#include <string>

#include "App/API/QVEnumerations.h"

// "流畅", "标清", "高清", "超清", "原画"; "清晰度" for none.
std::string QVResolutionTitle(std::optional<QVResolution> resolution);
