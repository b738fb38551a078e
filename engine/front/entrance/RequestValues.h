#pragma once
// Values the local server reads from requests: numbers kept to the range their user can take, and
// texts checked before they are written into a reply head.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace core::entrance {

using RequestParams = std::map<std::string, std::string>;

// A whole number in the engine's number forms (decimal with optional sign, "X" hexadecimal, "B"
// binary); empty when the text holds none or the number lies outside [low, high].
std::optional<int64_t> readInteger(const std::string& text, int64_t low, int64_t high);
// A finite real number within [low, high]; empty otherwise.
std::optional<double> readReal(const std::string& text, double low, double high);
// The parameter's number, or `fallback` when it is absent, unreadable or out of range.
int64_t integerParam(const RequestParams& params, const std::string& name, int64_t fallback, int64_t low,
                     int64_t high);
double realParam(const RequestParams& params, const std::string& name, double fallback, double low,
                 double high);
// A switch: "true" or a non-zero number.
bool flagParam(const std::string& text);
// Whether a text may stand in a reply head: no control character (CR, LF, NUL and the rest).
bool headerSafe(const std::string& text);

}  // namespace core::entrance
