#pragma once
// Keyboard edits on UTF-8 text addressed in UTF-16 ranges, as the phone's text inputs address them.

#include <string>

#include "platform/uikit/NSAttributedString.h"

class TextEditing {
  public:
    // `range` is clamped to the text first.
    static std::string replacing(const std::string& text, NSRange range, const std::string& replacement);
    static NSRange clamped(const std::string& text, NSRange range);
    // What the delete key removes: the selection, else the whole character before the caret.
    static NSRange backwardRange(const std::string& text, NSRange selection);
};
