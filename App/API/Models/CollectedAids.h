#pragma once
// The id of one of the user's favourite albums, looked up by that id.

#include <cstdint>
#include <string>

#include "platform/coredata/ManagedObject.h"

class CollectedAids : public ManagedObject {
  public:
    CollectedAids() : ManagedObject(entity()) {}
    static const EntityDescription& entity();

    std::string aid() const { return stringValue("aid").value_or(""); }
    void setAid(const std::string& value) { setValue("aid", value); }

    // Adds or drops an album id in the default store and saves it; nothing without a store.
    static void remember(const std::string& aid);
    static void forget(const std::string& aid);
};
