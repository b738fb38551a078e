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
    auto data = dataFromReply(*text);
    if (!data) {
        return {};
    }
    return data;
}

std::shared_ptr<QVCommentContentRequest_Data> QVCommentContentRequest::dataFromReply(std::string_view text) {
    auto item = QVMapper<QVCommentContentRequest_Item>::fromJSONString(text);
    return item ? item->data : nullptr;
}

QVParams QVCommentContentRequest::pageParameters(const std::string& vid, bool more, std::int64_t cursorId) {
    return {{"vid", vid}, {"cursor", more ? cursorId : 0}, {"forward", "-1"}, {"hot", more ? "0" : "1"}};
}
