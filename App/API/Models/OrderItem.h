#pragma once
// A reserved live programme: its id, the programme as compact JSON of its QVLiveItem, and whether its
// reminder was shown.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "App/API/Models/QVLiveItem.h"
#include "platform/coredata/ManagedObject.h"

class OrderItem : public ManagedObject {
  public:
    OrderItem() : ManagedObject(entity()) {}
    static const EntityDescription& entity();

    // Looked up with equality ("%K=%@" on "id").
    std::string id() const { return stringValue("id").value_or(""); }
    void setId(const std::string& value) { setValue("id", value); }
    std::string json() const { return stringValue("json").value_or(""); }
    void setJson(const std::string& value) { setValue("json", value); }
    // Unreminded rows are found with Predicate::isFalse("reminded").
    bool reminded() const { return boolValue("reminded").value_or(false); }
    void setReminded(bool value) { setValue("reminded", value); }

    // The reserved programme read from `json`; none when it is not a JSON object.
    std::shared_ptr<QVLiveItem> liveItem() const;
    // Stores the programme's id and its compact JSON (ill-formed UTF-8 in its texts written as U+FFFD).
    void setLiveItem(const QVLiveItem& item);
};
