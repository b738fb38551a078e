#pragma once
// One stored object of an entity: its attribute values and its place in the store. Entity classes derive
// from it and add typed accessors. Changing a value of an inserted object marks it for the next save.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coredata/EntityDescription.h"

class ManagedObjectContext;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
  public:
    // A new object starts with the entity's default values. The entity must outlive the object.
    explicit ManagedObject(const EntityDescription& entity);
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }

    // The value of an attribute; the missing value for unset or unknown attributes.
    const AttributeValue& value(std::string_view attribute) const;
    // Sets an attribute (converted to its kind); unknown attributes are ignored.
    void setValue(std::string_view attribute, AttributeValue value);

    // Typed views of an attribute; no value when it is unset.
    std::optional<std::string> stringValue(std::string_view attribute) const;
    std::optional<std::int64_t> integerValue(std::string_view attribute) const;
    std::optional<double> doubleValue(std::string_view attribute) const;
    std::optional<bool> boolValue(std::string_view attribute) const;

    // The store's key of the object; 0 while it belongs to no store.
    std::int64_t objectID() const { return objectID_; }
    bool isDeleted() const { return deleted_; }

  private:
    friend class ManagedObjectContext;

    const EntityDescription* entity_;
    std::vector<AttributeValue> values_;
    std::int64_t objectID_ = 0;
    bool deleted_ = false;
    std::weak_ptr<ManagedObjectContext> context_;
};
