#include "App/API/Models/OrderItem.h"

#include "App/API/QVMapper.h"

const EntityDescription& OrderItem::entity() {
    static const EntityDescription entity("OrderItem", {{"id", AttributeType::String, {}, true},
                                                        {"json", AttributeType::String, {}},
                                                        {"reminded", AttributeType::Boolean, false}});
    return entity;
}

std::shared_ptr<QVLiveItem> OrderItem::liveItem() const {
    return QVMapper<QVLiveItem>::fromJSONString(json());
}

void OrderItem::setLiveItem(const QVLiveItem& item) {
    setId(item.id);
    setJson(QVMapper<QVLiveItem>::toJSONString(item));
}
