#include "App/API/Models/DownloadItem.h"

const EntityDescription& DownloadItem::entity() {
    static const EntityDescription entity("DownloadItem",
                                          {{"status", AttributeType::Integer, std::int64_t{0}},
                                           {"startTime", AttributeType::Date, {}},
                                           {"aid", AttributeType::String, {}, true},
                                           {"vid", AttributeType::String, {}, true},
                                           {"key", AttributeType::String, {}},
                                           {"type", AttributeType::String, {}},
                                           {"source", AttributeType::String, {}},
                                           {"label", AttributeType::String, {}},
                                           {"destinationPath", AttributeType::String, {}},
                                           {"vtitle", AttributeType::String, {}},
                                           {"atitle", AttributeType::String, {}},
                                           {"vimage", AttributeType::String, {}},
                                           {"aimage", AttributeType::String, {}},
                                           {"watchFlag", AttributeType::Boolean, false},
                                           {"fileType", AttributeType::Integer, std::int64_t{0}},
                                           {"fetcherItemPriority", AttributeType::Integer, std::int64_t{0}},
                                           {"cid", AttributeType::Integer, std::int64_t{0}},
                                           {"order", AttributeType::String, {}},
                                           {"playTime", AttributeType::Double, 0.0},
                                           {"finishTime", AttributeType::Double, 0.0},
                                           {"totalBytes", AttributeType::Integer, std::int64_t{0}}});
    return entity;
}

std::optional<QVDate> DownloadItem::startTime() const {
    auto seconds = doubleValue("startTime");
    return seconds ? std::optional<QVDate>(qvDateFromSeconds(*seconds)) : std::nullopt;
}

void DownloadItem::setStartTime(const std::optional<QVDate>& value) {
    setValue("startTime", value ? AttributeValue(qvSecondsSince1970(*value)) : AttributeValue());
}

void DownloadItem::setResolutionLevel(std::optional<std::int64_t> level) {
    setFetcherItemPriority(level ? *level + 1 : 0);
}

std::optional<std::int64_t> DownloadItem::resolutionLevel() const {
    auto priority = fetcherItemPriority();
    return priority > 0 ? std::optional<std::int64_t>(priority - 1) : std::nullopt;
}
