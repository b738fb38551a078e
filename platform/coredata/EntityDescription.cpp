/*
 * Checks an entity's definition when it is built and converts values to the kinds its attributes
 * declare. The constructor aborts the process on a bad name, so SQL text can be put together from
 * a finished definition. The conversion that fits the defaults here also serves objects and the
 * context, for values that are set or read back from a row.
 */
#include "platform/coredata/EntityDescription.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool isIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void badDefinition(const std::string& what) {
    std::fprintf(stderr, "invalid entity definition: %s\n", what.c_str());
    std::abort();
}

}  // namespace

EntityDescription::EntityDescription(std::string name, std::vector<AttributeDescription> attributes)
    : name_(std::move(name)), attributes_(std::move(attributes)) {
    if (!isIdentifier(name_)) {
        badDefinition("entity name '" + name_ + "'");
    }
    for (size_t i = 0; i < attributes_.size(); ++i) {
        const auto& attribute = attributes_[i];
        if (!isIdentifier(attribute.name) || attribute.name == "Z_PK") {
            badDefinition(name_ + "." + attribute.name);
        }
        // Only earlier attributes are compared, so a pair is looked at once.
        for (size_t j = 0; j < i; ++j) {
            if (attributes_[j].name == attribute.name) {
                badDefinition("duplicate attribute " + name_ + "." + attribute.name);
            }
        }
        // A default of 1 for a Boolean attribute becomes true here; text given for it becomes the
        // missing value.
        attributes_[i].defaultValue = coerce(attribute.type, attribute.defaultValue);
    }
}

int EntityDescription::indexOf(std::string_view attribute) const {
    for (size_t i = 0; i < attributes_.size(); ++i) {
        if (attributes_[i].name == attribute) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

AttributeValue EntityDescription::coerce(AttributeType type, const AttributeValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return value;
    }
    if (type == AttributeType::String) {
        if (auto text = std::get_if<std::string>(&value)) {
            return *text;
        }
        return std::monostate{};
    }
    if (std::holds_alternative<std::string>(value)) {
        return std::monostate{};
    }
    // Both forms are filled so that one switch serves the numeric kinds: 2.9 gives 2 as an integer
    // and stays 2.9 as a double.
    double asDouble = 0;
    std::int64_t asInteger = 0;
    if (auto i = std::get_if<std::int64_t>(&value)) {
        asInteger = *i;
        asDouble = static_cast<double>(*i);
    } else if (auto d = std::get_if<double>(&value)) {
        asDouble = *d;
        // Out-of-range doubles have no integer form; they become 0 rather than undefined behaviour.
        asInteger = (std::isfinite(*d) && *d > -9.2e18 && *d < 9.2e18) ? static_cast<std::int64_t>(*d) : 0;
    } else if (auto b = std::get_if<bool>(&value)) {
        asInteger = *b ? 1 : 0;
        asDouble = asInteger;
    }
    switch (type) {
        case AttributeType::Integer:
            return asInteger;
        case AttributeType::Boolean:
            // Both forms are tested because 0.5 has the integer form 0 and still counts as true.
            return asInteger != 0 || asDouble != 0;
        case AttributeType::Double:
        case AttributeType::Date:
            return asDouble;
        case AttributeType::String:
            break;
    }
    return std::monostate{};
}
