#include "Scenes/Message/UserMsgRequest.h"

#include "App/API/Models/MsgListResponse.h"
#include "App/API/QVMapper.h"

UserMsgRequest::UserMsgRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->user : std::string()) + "/tovik/getfeed";
}

QVParams UserMsgRequest::specialParameters() const {
    return QVParams{{"isall", "1"}};
}

std::any UserMsgRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    if (auto model = QVMapper<MsgListResponse>::fromJSONString(*text)) {
        return model;
    }
    return {};
}

std::uint64_t UserMsgRequest::maxReplyBytes() const {
    return 16 * 1024 * 1024;
}
