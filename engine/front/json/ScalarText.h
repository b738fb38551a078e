#pragma once
// Texts of scalar values and quoted strings, shared by the JSON writers.

#include <string>

namespace json {

class Value;

// The JSON text of a value that is neither an array nor an object.
std::string scalarText(const Value& value);

// `text` between double quotes, with quotes, backslashes and control bytes escaped.
std::string quotedString(const char* text);

}  // namespace json
