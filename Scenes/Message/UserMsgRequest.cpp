#include "Scenes/Message/UserMsgRequest.h"

#include "App/API/Models/MsgListResponse.h"
#include "App/API/QVMapper.h"
#include "Scenes/Message/UserMsgStore.h"
#include "platform/foundation/JSONSerialization.h"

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
    // Only the page the centre takes is built and read into messages; the rest of a long list is checked
    // as JSON and dropped.
    nlohmann::json parsed;
    if (!JSONSerialization::JSONObjectWithDataKeepingFirst(*text, parsed, {"data", "feeds"},
                                                           UserMsgStore::kPageItems) ||
        !parsed.is_object()) {
        return {};
    }
    return QVMapper<MsgListResponse>::fromObject(parsed);
}

std::uint64_t UserMsgRequest::maxReplyBytes() const {
    return 16 * 1024 * 1024;
}
