#include "App/API/Models/UsedResolutionItem.h"

const EntityDescription& UsedResolutionItem::entity() {
    static const EntityDescription entity("UsedResolutionItem",
                                          {{"aid", AttributeType::String, {}, true},
                                           {"curResolution", AttributeType::Integer, std::int64_t{0}},
                                           {"levelLow", AttributeType::Integer, std::int64_t{0}},
                                           {"levelNormal", AttributeType::Integer, std::int64_t{0}},
                                           {"levelHigh", AttributeType::Integer, std::int64_t{0}},
                                           {"levelSuper", AttributeType::Integer, std::int64_t{0}},
                                           {"levelReal", AttributeType::Integer, std::int64_t{0}}});
    return entity;
}

std::shared_ptr<UsedResolutionItem> UsedResolutionItem::findByAid(ManagedObjectContext& context,
                                                                  const std::string& aid) {
    return context.findFirstByAttribute<UsedResolutionItem>("aid", aid);
}

QVUsedResolution UsedResolutionItem::resolution() const {
    QVUsedResolution result;
    result.aid = aid();
    result.curResolution = curResolution();
    result.levelLow = levelLow();
    result.levelNormal = levelNormal();
    result.levelHigh = levelHigh();
    result.levelSuper = levelSuper();
    result.levelReal = levelReal();
    return result;
}

void UsedResolutionItem::setResolution(const QVUsedResolution& resolution) {
    setAid(resolution.aid);
    setCurResolution(resolution.curResolution);
    setLevelLow(resolution.levelLow);
    setLevelNormal(resolution.levelNormal);
    setLevelHigh(resolution.levelHigh);
    setLevelSuper(resolution.levelSuper);
    setLevelReal(resolution.levelReal);
}
