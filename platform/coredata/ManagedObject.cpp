/*
 * Holds an object's values in a list parallel to its entity's attributes, so one position found by
 * name serves both. A write converts the value, stores it and then reports the object to its
 * context, which updates the row at the next flush. The typed getters build on the general one.
 */
#include "platform/coredata/ManagedObject.h"

#include "platform/coredata/ManagedObjectContext.h"

namespace {
const AttributeValue kMissing{};
}

ManagedObject::ManagedObject(const EntityDescription& entity) : entity_(&entity) {
    values_.reserve(entity.attributes().size());
    for (const auto& attribute : entity.attributes()) {
        values_.push_back(attribute.defaultValue);
    }
}

ManagedObject::~ManagedObject() = default;

const AttributeValue& ManagedObject::value(std::string_view attribute) const {
    int index = entity_->indexOf(attribute);
    // The reference points into values_ or at the shared kMissing, so a later setValue on that
    // attribute changes what it shows.
    return index < 0 ? kMissing : values_[index];
}

void ManagedObject::setValue(std::string_view attribute, AttributeValue value) {
    int index = entity_->indexOf(attribute);
    if (index < 0) {
        return;
    }
    values_[index] = EntityDescription::coerce(entity_->attributes()[index].type, value);
    // An object not yet inserted, or detached by a rollback, has no context and changes in memory
    // only.
    if (auto context = context_.lock(); context && !deleted_) {
        context->markChanged(shared_from_this());
    }
}

std::optional<std::string> ManagedObject::stringValue(std::string_view attribute) const {
    if (auto text = std::get_if<std::string>(&value(attribute))) {
        return *text;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ManagedObject::integerValue(std::string_view attribute) const {
    const auto& v = value(attribute);
    // Text and the missing value are turned away first, since coerce would give the missing value
    // for them and std::get would throw. A double of 2.7 is read as 2.
    if (std::holds_alternative<std::monostate>(v) || std::holds_alternative<std::string>(v)) {
        return std::nullopt;
    }
    return std::get<std::int64_t>(EntityDescription::coerce(AttributeType::Integer, v));
}

std::optional<double> ManagedObject::doubleValue(std::string_view attribute) const {
    const auto& v = value(attribute);
    if (std::holds_alternative<std::monostate>(v) || std::holds_alternative<std::string>(v)) {
        return std::nullopt;
    }
    return std::get<double>(EntityDescription::coerce(AttributeType::Double, v));
}

std::optional<bool> ManagedObject::boolValue(std::string_view attribute) const {
    const auto& v = value(attribute);
    if (std::holds_alternative<std::monostate>(v) || std::holds_alternative<std::string>(v)) {
        return std::nullopt;
    }
    return std::get<bool>(EntityDescription::coerce(AttributeType::Boolean, v));
}
