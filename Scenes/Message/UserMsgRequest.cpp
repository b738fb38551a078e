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
    nlohmann::json parsed;
    if (!JSONSerialization::JSONObjectWithData(*text, parsed) || !parsed.is_object()) {
        return {};
    }
    // Only the page the centre takes is read into messages; the rest of a long list is never mapped.
    auto data = parsed.find("data");
    if (data != parsed.end() && data->is_object()) {
        auto feeds = data->find("feeds");
        if (feeds != data->end() && feeds->is_array() && feeds->size() > UserMsgStore::kPageItems) {
            feeds->erase(feeds->begin() + static_cast<std::ptrdiff_t>(UserMsgStore::kPageItems),
                         feeds->end());
        }
    }
    return QVMapper<MsgListResponse>::fromObject(parsed);
}

std::uint64_t UserMsgRequest::maxReplyBytes() const {
    return 16 * 1024 * 1024;
}
