#include "App/API/Models/CollectedAids.h"

#include "platform/coredata/CoreDataStack.h"

const EntityDescription& CollectedAids::entity() {
    static const EntityDescription entity("CollectedAids", {{"aid", AttributeType::String, {}, true}});
    return entity;
}

void CollectedAids::remember(const std::string& aid) {
    if (auto context = CoreDataStack::defaultContext()) {
        context->create<CollectedAids>()->setAid(aid);
        context->saveAndWait();
    }
}

void CollectedAids::forget(const std::string& aid) {
    if (auto context = CoreDataStack::defaultContext()) {
        if (auto stored = context->findFirstByAttribute<CollectedAids>("aid", aid)) {
            context->deleteObject(stored);
        }
        context->saveAndWait();
    }
}
