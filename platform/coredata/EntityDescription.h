#pragma once
// The definition of one stored entity: its name and typed attributes, declared in code. The store builds its
// tables, columns and indexes only from these definitions, never from names that arrive as data.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// Kinds of attribute values. Dates are kept as seconds since 1970-01-01 00:00:00 UTC (a double).
enum class AttributeType { String, Integer, Double, Boolean, Date };

// A stored value; std::monostate is the missing value (nil).
using AttributeValue = std::variant<std::monostate, std::string, std::int64_t, double, bool>;

struct AttributeDescription {
    AttributeDescription(std::string name, AttributeType type, AttributeValue defaultValue = {},
                         bool indexed = false)
        : name(std::move(name)), type(type), defaultValue(std::move(defaultValue)), indexed(indexed) {}

    std::string name;
    AttributeType type = AttributeType::String;
    // The value a newly created object starts with.
    AttributeValue defaultValue;
    bool indexed = false;
};

class EntityDescription {
  public:
    // Entity and attribute names must be plain identifiers (letters, digits, underscore, not starting with a
    // digit) and must not collide with the store's own key column; anything else is a programming error and
    // aborts, so that no other text can ever be spliced into SQL.
    EntityDescription(std::string name, std::vector<AttributeDescription> attributes);

    const std::string& name() const { return name_; }
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    // Position of the attribute, or -1 when the entity has no attribute of that name.
    int indexOf(std::string_view attribute) const;

    // The value converted to the attribute's kind: numbers and booleans convert among each other, text only
    // to text; a value that cannot be converted becomes the missing value.
    static AttributeValue coerce(AttributeType type, const AttributeValue& value);

  private:
    std::string name_;
    std::vector<AttributeDescription> attributes_;
};
