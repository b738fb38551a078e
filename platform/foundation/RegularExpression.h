#pragma once
// Regular expressions (ECMAScript syntax) over UTF-8 text, case-insensitive when asked. Classes such as \w
// and case folding work on ASCII only. The matcher recurses about once per character it repeats over, so
// texts longer than kMaxTextLength match nothing rather than exhaust the stack: parse outside input by hand.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RegularExpression {
  public:
    static constexpr std::size_t kMaxTextLength = 1024;

    // An invalid pattern gives an object whose isValid() is false and that matches nothing.
    explicit RegularExpression(const std::string& pattern, bool caseInsensitive = false);
    ~RegularExpression();
    RegularExpression(RegularExpression&&) noexcept;
    RegularExpression& operator=(RegularExpression&&) noexcept;

    bool isValid() const { return impl_ != nullptr; }

    // The whole text matches (a MATCHES predicate).
    bool matches(const std::string& text) const;
    // Some part of the text matches.
    bool search(const std::string& text) const;
    // The first match: element 0 the matched text, then each capture group ("" when it took no part).
    std::optional<std::vector<std::string>> firstMatch(const std::string& text) const;
    std::size_t numberOfMatches(const std::string& text) const;
    // Every match replaced by `replacement`, in which $1.. name groups.
    std::string stringByReplacingMatches(const std::string& text, const std::string& replacement) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
