#pragma once
// Property lists (XML and binary) to and from nlohmann::json. Dictionaries map to objects, arrays to arrays,
// strings, integers, reals and booleans to their JSON kinds; dates become seconds since 1970 (a number) and
// data becomes Base64 text, so those two kinds come back as number and text when written again.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

class Error;

enum class PropertyListFormat { XML, Binary };

class PropertyListSerialization {
  public:
    // Reads XML or binary (told apart by their first bytes) into `out`; `format`, when given, receives the
    // format found. On failure `out` is unchanged and `error` set.
    static bool propertyListWithData(std::string_view data, nlohmann::json& out,
                                     PropertyListFormat* format = nullptr,
                                     std::shared_ptr<Error>* error = nullptr);
    // Writes `value` in `format`; fails for a value a property list cannot hold (null anywhere).
    static bool dataWithPropertyList(const nlohmann::json& value, PropertyListFormat format, std::string& out,
                                     std::shared_ptr<Error>* error = nullptr);
};
