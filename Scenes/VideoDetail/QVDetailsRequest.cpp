#include "Scenes/VideoDetail/QVDetailsRequest.h"

#include "App/API/Models/QVDetailsRequest_Item.h"
#include "App/API/QVMapper.h"

QVDetailsRequest::QVDetailsRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->search : std::string()) + "/tovik/detail";
}

QVDetailsItemsModelPtr QVDetailsRequest::albumFromReply(const std::optional<std::string>& text) {
    if (!text) {
        return nullptr;
    }
    auto reply = QVMapper<QVDetailsRequest_Item>::fromJSONString(*text);
    // The status is compared as text: a numeric 200 is a malformed reply, not a success.
    if (!reply || reply->status != "200" || !reply->item) {
        return nullptr;
    }
    return QVDetailsItemsModel::fromReply(*reply->item);
}

std::any QVDetailsRequest::responseToModel(const std::optional<std::string>& text) {
    auto album = albumFromReply(text);
    if (!album) {
        return {};
    }
    return album;
}
