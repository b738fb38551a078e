#pragma once
// The channel manager's table of application codes (four-character texts) to values kept scrambled in
// memory and unscrambled only on lookup. The values and the key are given by the owner (settings),
// never built in.

#include <map>
#include <string>

namespace core::common {

class AppCodeTable {
  public:
    AppCodeTable() = default;
    // `values` holds the scrambled values by code; `key` unscrambles them.
    AppCodeTable(std::string label, std::string key, std::map<std::string, std::string> values);

    // A table holding `plainValues` scrambled with `key`.
    static AppCodeTable fromPlainValues(const std::string& label, const std::string& key,
                                        const std::map<std::string, std::string>& plainValues);

    // The unscrambled value of `code`; empty for an unknown code.
    std::string lookup(const std::string& code) const;
    bool reset() { return true; }

    static std::string scramble(const std::string& plain, const std::string& key);
    static std::string unscramble(const std::string& scrambled, const std::string& key);

    const std::string& label() const { return label_; }
    size_t size() const { return values_.size(); }

  private:
    std::string label_;
    std::string key_;
    std::map<std::string, std::string> values_;
};

}  // namespace core::common
