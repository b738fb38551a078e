/*
 * Keeps the used levels of an album as separate flags on one stored row. Saving looks the row up
 * by album id, creates it if absent, raises the flags and saves the context; reading looks up the
 * same row and turns its flags back into a list. Both paths go through findItem, so they agree on
 * which row stands for an album.
 */
#include "Scenes/Player/Views/QVUsedResolutionStore.h"

#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/Predicate.h"

namespace {

// Raises the single flag that belongs to the level and leaves the others alone, so repeated saves
// add up to a union of levels.
void usedResolutionFlag(UsedResolutionItem& item, QVResolution level) {
    switch (level) {
        case QVResolution::Low:
            item.setLevelLow(1);
            break;
        case QVResolution::Normal:
            item.setLevelNormal(1);
            break;
        case QVResolution::High:
            item.setLevelHigh(1);
            break;
        case QVResolution::Super:
            item.setLevelSuper(1);
            break;
        case QVResolution::Real:
            item.setLevelReal(1);
            break;
    }
}

}  // namespace

void QVUsedResolutionStore::saveUsedLevels(const QVUsedResolution& record,
                                           const std::vector<QVResolution>& levels,
                                           ManagedObjectContext& context) {
    auto item = findItem(record.aid, context);
    // Creating only after a failed lookup keeps repeated saves on one row; an existing row also
    // keeps its first curResolution, whatever the record now says.
    if (!item) {
        item = context.create<UsedResolutionItem>();
        item->setAid(record.aid);
        item->setCurResolution(record.curResolution);
    }
    for (QVResolution level : levels) {
        usedResolutionFlag(*item, level);
    }
    context.saveAndWait();
}

std::vector<QVResolution> QVUsedResolutionStore::usedLevelsForAid(const std::string& aid,
                                                                  ManagedObjectContext& context) {
    auto item = findItem(aid, context);
    if (!item) {
        return {};
    }
    // The order of this table is the order of the result, so a new level must be inserted at its
    // rank.
    const std::pair<QVResolution, std::optional<std::int64_t>> flags[] = {
        {QVResolution::Real, item->integerValue("levelReal")},
        {QVResolution::Super, item->integerValue("levelSuper")},
        {QVResolution::High, item->integerValue("levelHigh")},
        {QVResolution::Normal, item->integerValue("levelNormal")},
        {QVResolution::Low, item->integerValue("levelLow")},
    };
    std::vector<QVResolution> used;
    for (const auto& [level, flag] : flags) {
        // An absent flag compares unequal to 1, so a level that was never set is left out just
        // like one holding 0.
        if (flag == 1) {
            used.push_back(level);
        }
    }
    return used;
}

std::shared_ptr<UsedResolutionItem> QVUsedResolutionStore::findItem(const std::optional<std::string>& aid,
                                                                    ManagedObjectContext& context) {
    AttributeValue value;
    if (aid) {
        value = *aid;
    }
    return context.findFirst<UsedResolutionItem>(Predicate::equals("aid", value));
}

bool QVUsedResolutionStore::isItemExsit(const std::string& aid, ManagedObjectContext& context) {
    return findItem(aid, context) != nullptr;
}
