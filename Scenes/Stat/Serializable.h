#pragma once
// The base of the statistics records: a record lists its stored fields in declaration order, and the base
// turns them into a dictionary whose keys are the field names (the query keys of the record's request),
// into compact JSON bytes and into JSON text.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Serializable {
  public:
    // Binary data, written as Base64 text broken into lines of 64 characters.
    struct Data {
        std::string bytes;
    };
    using Date = std::chrono::system_clock::time_point;
    using Children = std::vector<std::shared_ptr<const Serializable>>;
    // What a field may hold; an empty optional text is written as null, not left out.
    using Value = std::variant<std::string, std::optional<std::string>, std::int64_t, double, bool, Data,
                               Date, std::shared_ptr<const Serializable>, Children>;
    using Fields = std::vector<std::pair<std::string_view, Value>>;

    virtual ~Serializable() = default;

    // The record's own fields, in declaration order, named as they go on the wire.
    virtual Fields fields() const = 0;

    nlohmann::json toDictionary() const;
    // Nothing when the dictionary cannot be written (a text that is not UTF-8).
    std::optional<std::string> toJson() const;
    // The same compact text whatever `prettyPrinted` says.
    std::optional<std::string> toJsonString(bool prettyPrinted) const;
};
