#pragma once
// Remembers, per album, the resolution levels offered while it played and the level in use when it was
// first recorded, as one UsedResolutionItem row in the store. Runs on the caller's thread with the
// store's context.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/API/Models/QVUsedResolution.h"
#include "App/API/Models/UsedResolutionItem.h"
#include "App/API/QVEnumerations.h"

class ManagedObjectContext;

class QVUsedResolutionStore {
  public:
    // Stores the record: a new row takes its album id and current level; every listed level is flagged
    // (a flag once set stays). Saves and waits.
    static void saveUsedLevels(const QVUsedResolution& record, const std::vector<QVResolution>& levels,
                               ManagedObjectContext& context);
    // The flagged levels of an album, highest first; empty for an album never recorded.
    static std::vector<QVResolution> usedLevelsForAid(const std::string& aid, ManagedObjectContext& context);
    // The first row of the album (of rows without an album id when `aid` is absent).
    static std::shared_ptr<UsedResolutionItem> findItem(const std::optional<std::string>& aid,
                                                        ManagedObjectContext& context);
    static bool isItemExsit(const std::string& aid, ManagedObjectContext& context);
};
