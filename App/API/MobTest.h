#pragma once
// The launch-time diagnostic line with the analytics SDK's device identifier.

#include <optional>
#include <string>

class MobTest {
  public:
    // Writes "友盟 == <pretty JSON {"oid": identifier}>" to the console and returns the line; nothing when
    // the SDK or its identifier is missing.
    std::optional<std::string> test();
};
