#include "App/API/Models/CollectedAids.h"

const EntityDescription& CollectedAids::entity() {
    static const EntityDescription entity("CollectedAids", {{"aid", AttributeType::String, {}, true}});
    return entity;
}
