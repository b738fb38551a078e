#pragma once
// The link-protection module's answer to an HTTP 401 challenge. Without an installed provider no
// answer is computed and automatic authorization gives up.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace core::tarnel {

class LinkProtection {
  public:
    // Returns the answer text for `challenge` and sets `number`; nothing when no answer can be made.
    using Provider = std::function<std::optional<std::string>(const std::string& challenge, int32_t& number)>;

    static void setProvider(Provider provider);
    static std::optional<std::string> answerChallenge(const std::string& challenge, int32_t& number);
};

}  // namespace core::tarnel
