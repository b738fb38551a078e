#pragma once
// The system pasteboard, kept in the process: the general pasteboard holds one text at a time.

#include <optional>
#include <string>

class UIPasteboard {
  public:
    static UIPasteboard& generalPasteboard();

    // Empty when nothing was copied.
    const std::optional<std::string>& string() const { return string_; }
    void setString(const std::string& text) { string_ = text; }
    // Empties the pasteboard (between tests).
    void reset() { string_.reset(); }

  private:
    std::optional<std::string> string_;
};
