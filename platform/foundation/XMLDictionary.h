#pragma once
// Reads an XML document into a dictionary: each element becomes an object holding its attributes, its
// child elements by name (an array when a name repeats) and its text under "text". Documents nesting
// elements deeper than 1000 levels are refused.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Error.h"

class XMLDictionary {
  public:
    // The root element as {"<root name>": {...}}, or none with `error` set when the text is not XML.
    static std::optional<nlohmann::json> dictionaryForXMLString(const std::string& xml,
                                                                Error* error = nullptr);
};
