/*
 * Looks up an index and reduces the reply to a bare number; a missing or unusable reply gives an
 * empty model, not an error.
 */
#include "App/API/QVGetIndexRequest.h"

#include "App/API/Models/QVGetIndexRequest_Item.h"
#include "App/API/QVMapper.h"

QVGetIndexRequest::QVGetIndexRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->search : std::string()) + "/tovik/getindex";
}

std::any QVGetIndexRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto reply = QVMapper<QVGetIndexRequest_Item>::fromJSONString(*text);
    // The status is compared as text here, and each level is checked before the next is
    // dereferenced.
    if (!reply || reply->status != "200" || !reply->item || !reply->item->index) {
        return {};
    }
    return *reply->item->index;
}
