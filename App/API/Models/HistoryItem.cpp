#include "App/API/Models/HistoryItem.h"

#include <nlohmann/json.hpp>

#include "App/API/QVMapper.h"
#include "platform/foundation/UTF8.h"

namespace {
// Video ids are kept one per line, each line closed, so a search for "\n<id>\n" finds whole ids.
constexpr char kSeparator = '\n';
}  // namespace

const EntityDescription& HistoryItem::entity() {
    static const EntityDescription entity("HistoryItem", {{"ownerID", AttributeType::String},
                                                          {"jsonPresentation", AttributeType::String},
                                                          {"deleteFlag", AttributeType::Double},
                                                          {"syncFlag", AttributeType::Double},
                                                          {"recordID", AttributeType::String, {}, true},
                                                          {"videoIDs", AttributeType::String}});
    return entity;
}

void HistoryItem::setJsonPresentation(const std::string& json) {
    setValue("jsonPresentation", json);
    auto item = QVMapper<QVHistoryItem>::fromJSONString(json);
    if (!item) {
        setValue("recordID", std::monostate{});
        setValue("videoIDs", std::monostate{});
        return;
    }
    std::string videoIDs(1, kSeparator);
    for (const auto& video : item->videos) {
        videoIDs += video->id + kSeparator;
    }
    setValue("recordID", item->id);
    setValue("videoIDs", videoIDs);
}

std::shared_ptr<QVHistoryItem> HistoryItem::history() const {
    return QVMapper<QVHistoryItem>::fromJSONString(jsonPresentation());
}

void HistoryItem::setHistory(const QVHistoryItem& item) {
    setValue("jsonPresentation", QVMapper<QVHistoryItem>::toJSONString(item));
    // The columns hold the ids as the JSON text keeps them, taken from the record rather than read back
    // from the text just written. The text leaves out missing videos.
    std::string videoIDs(1, kSeparator);
    for (const auto& video : item.videos) {
        if (video) {
            videoIDs += storedId(video->id) + kSeparator;
        }
    }
    setValue("recordID", storedId(item.id));
    setValue("videoIDs", videoIDs);
}

std::string HistoryItem::storedId(const std::string& id) {
    if (isValidUTF8(id)) {
        return id;
    }
    // Written as the record's JSON writes it, so the replacement is the same one, byte for byte.
    auto text = nlohmann::json(id).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(text).get<std::string>();
}

std::vector<std::shared_ptr<HistoryItem>> HistoryItem::findByRecordID(ManagedObjectContext& context,
                                                                      const std::string& id) {
    return context.findAll<HistoryItem>(Predicate::equals("recordID", storedId(id)));
}

std::vector<std::shared_ptr<HistoryItem>> HistoryItem::findByVideoID(ManagedObjectContext& context,
                                                                     const std::string& wanted) {
    const auto gvid = storedId(wanted);
    // The column narrows the rows; the JSON decides, so an id that itself holds the separator cannot
    // match a neighbour.
    auto candidates =
        context.findAll<HistoryItem>(Predicate::contains("videoIDs", kSeparator + gvid + kSeparator));
    std::vector<std::shared_ptr<HistoryItem>> found;
    for (auto& row : candidates) {
        auto item = row->history();
        if (!item) {
            continue;
        }
        for (const auto& video : item->videos) {
            if (video->id == gvid) {
                found.push_back(row);
                break;
            }
        }
    }
    return found;
}
