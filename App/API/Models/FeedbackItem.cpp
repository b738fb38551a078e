#include "App/API/Models/FeedbackItem.h"

#include "App/API/QVMapper.h"

const EntityDescription& FeedbackItem::entity() {
    static const EntityDescription entity("FeedbackItem", {{"id", AttributeType::Integer, {}, true},
                                                           {"jsonPresentation", AttributeType::String},
                                                           {"timeStamp", AttributeType::Date},
                                                           {"owner", AttributeType::String, {}, true},
                                                           {"itemKey", AttributeType::String, {}, true}});
    return entity;
}

std::optional<QVDate> FeedbackItem::timeStamp() const {
    auto seconds = doubleValue("timeStamp");
    return seconds ? std::optional<QVDate>(qvDateFromSeconds(*seconds)) : std::nullopt;
}

void FeedbackItem::setTimeStamp(const std::optional<QVDate>& value) {
    setValue("timeStamp", value ? AttributeValue(qvSecondsSince1970(*value)) : AttributeValue());
}

std::shared_ptr<QVFeedbackItem> FeedbackItem::feedback() const {
    return QVMapper<QVFeedbackItem>::fromJSONString(jsonPresentation());
}

std::shared_ptr<FeedbackItem> FeedbackItem::store(ManagedObjectContext& context, const QVFeedbackItem& item) {
    std::int64_t typeId = item.typeId.value_or(0);
    if (!item.timeStamp && typeId != 0) {
        if (auto existing = context.findFirstByAttribute<FeedbackItem>("id", typeId)) {
            return existing;
        }
    }
    auto row = context.create<FeedbackItem>();
    if (item.timeStamp) {
        row->setTimeStamp(item.timeStamp);
    } else {
        row->setId(typeId);
    }
    row->setJsonPresentation(QVMapper<QVFeedbackItem>::toJSONString(item));
    return context.saveAndWait() ? row : nullptr;
}
