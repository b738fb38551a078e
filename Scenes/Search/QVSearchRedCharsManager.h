#pragma once
// Colours the stretches of a result or suggestion title that the server marked as matching the keyword
// (from each U+0001 up to the next U+0002). The marks stay in the text; ranges count UTF-16 units.

#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.h"

class QVSearchRedCharsManager {
  public:
    static NSAttributedString attributedTitle(const std::optional<std::string>& title);
};
