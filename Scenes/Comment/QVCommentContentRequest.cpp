#include "Scenes/Comment/QVCommentContentRequest.h"

#include "App/API/Models/QVCommentContentRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/API/TovikAPI.h"

QVCommentContentRequest::QVCommentContentRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->user : std::string()) + "/tovik/getcomment";
}

std::any QVCommentContentRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto item = QVMapper<QVCommentContentRequest_Item>::fromJSONString(*text);
    if (!item || !item->data) {
        return {};
    }
    return item->data;
}

QVParams QVCommentContentRequest::pageParameters(const std::string& vid, bool more, std::int64_t cursorId) {
    return {{"vid", vid}, {"cursor", more ? cursorId : 0}, {"forward", "-1"}, {"hot", more ? "0" : "1"}};
}
