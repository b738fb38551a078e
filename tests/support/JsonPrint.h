#pragma once
// How GoogleTest shows a JSON value in a failed check: as its text. Left to itself, GoogleTest takes a
// value for a container of values and instantiates its printers for every kind of element, seconds of
// compile time in each test source that compares JSON. Every test source sees this through the shared
// precompiled header.

#include <iosfwd>

#include <nlohmann/json_fwd.hpp>

namespace nlohmann {

// Found by argument-dependent lookup for nlohmann::json, ahead of GoogleTest's generic printer.
void PrintTo(const json& value, std::ostream* os);

}  // namespace nlohmann
