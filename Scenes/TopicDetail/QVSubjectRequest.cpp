/*
 * Builds the address of the topic list and turns a reply text into display models, filling absent
 * keys with empty texts or 0.
 */
#include "Scenes/TopicDetail/QVSubjectRequest.h"

#include "App/API/Models/QVSubjectRequest_Item.h"
#include "App/API/QVMapper.h"

QVSubjectRequest::QVSubjectRequest() {
    // Without a host table the address is the bare path.
    const auto& hosts = TovikAPI::sharedInstance()._hosts;
    urlHeader = (hosts ? hosts->back : std::string()) + "/tovik/topiclist";
}

std::shared_ptr<QVSubjectItemsList> QVSubjectRequest::modelFromReply(const std::optional<std::string>& text) {
    if (!text) {
        return nullptr;
    }
    auto reply = QVMapper<QVSubjectRequest_Item>::fromJSONString(*text);
    if (!reply) {
        return nullptr;
    }
    auto list = std::make_shared<QVSubjectItemsList>();
    // Absent "items" read as an empty list, which still counts as a good reply. Null entries are
    // skipped, so the result can be shorter than the reply's array.
    for (const auto& entry : reply->items.value_or(decltype(reply->items)::value_type{})) {
        if (!entry) {
            continue;
        }
        auto topic = std::make_shared<QVSubjectItemsModel>();
        topic->title = entry->title.value_or("");
        topic->playCount = entry->play_count.value_or("");
        topic->dataCount = entry->data_count.value_or(0);
        topic->description = entry->represent.value_or("");
        topic->tid = entry->tid.value_or("");
        topic->image = entry->image.value_or("");
        topic->label = entry->label.value_or("");
        list->push_back(std::move(topic));
    }
    return list;
}

std::any QVSubjectRequest::responseToModel(const std::optional<std::string>& text) {
    auto list = modelFromReply(text);
    // A missing list becomes an empty any rather than one holding a null pointer, so a typed
    // any_cast on it finds nothing.
    return list ? std::any(list) : std::any();
}
