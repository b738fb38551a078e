#pragma once
// Helpers of the engine road of the maker's platform addresses that screens share.

#include <optional>
#include <string>

#include "platform/foundation/URL.h"

// The log text for an address that cannot be played: "play ", the address ("(null)" when there is none)
// and " failured".
std::string playFailedMessage(const std::optional<URL>& url);
