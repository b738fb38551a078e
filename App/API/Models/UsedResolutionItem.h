#pragma once
// The resolution last chosen for an album, looked up by its album id.

#include <cstdint>
#include <optional>
#include <string>

#include "App/API/Models/QVUsedResolution.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/coredata/ManagedObjectContext.h"

class UsedResolutionItem : public ManagedObject {
  public:
    UsedResolutionItem() : ManagedObject(entity()) {}
    static const EntityDescription& entity();

    std::string aid() const { return stringValue("aid").value_or(""); }
    void setAid(const std::string& value) { setValue("aid", value); }
    std::int64_t curResolution() const { return integerValue("curResolution").value_or(0); }
    void setCurResolution(std::int64_t value) { setValue("curResolution", value); }
    std::int64_t levelLow() const { return integerValue("levelLow").value_or(0); }
    void setLevelLow(std::int64_t value) { setValue("levelLow", value); }
    std::int64_t levelNormal() const { return integerValue("levelNormal").value_or(0); }
    void setLevelNormal(std::int64_t value) { setValue("levelNormal", value); }
    std::int64_t levelHigh() const { return integerValue("levelHigh").value_or(0); }
    void setLevelHigh(std::int64_t value) { setValue("levelHigh", value); }
    std::int64_t levelSuper() const { return integerValue("levelSuper").value_or(0); }
    void setLevelSuper(std::int64_t value) { setValue("levelSuper", value); }
    std::int64_t levelReal() const { return integerValue("levelReal").value_or(0); }
    void setLevelReal(std::int64_t value) { setValue("levelReal", value); }

    // The row of an album, or none.
    static std::shared_ptr<UsedResolutionItem> findByAid(ManagedObjectContext& context,
                                                         const std::string& aid);
    QVUsedResolution resolution() const;
    void setResolution(const QVUsedResolution& resolution);
};
