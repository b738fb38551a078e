/*
 * Prepares the parameters of the feedback requests and decides which replies count. Each request
 * fixes its address on construction and later passes the reply text to a free reader function,
 * which maps the JSON and checks its status field. A rejected reply ends up as an empty std::any,
 * just like a missing one.
 */
#include "Scenes/Feedback/QVFeedbackRequests.h"

#include <charconv>

#include "App/API/Models/QVFeedbackConfigResponse.h"
#include "App/API/Models/QVFeedbackResponse.h"
#include "App/API/Models/QVFeedbackSendResponse.h"
#include "App/API/QVMapper.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The host is read when a request is constructed, so a later change of hosts does not reach a
// request that already exists. Without hosts the result is the bare path.
std::string userHostPath(const char* path) {
    auto& api = TovikAPI::sharedInstance();
    return (api._hosts ? api._hosts->user : std::string()) + path;
}

}  // namespace

bool qvFeedbackCodeIsSuccess(const std::optional<std::string>& code) {
    if (!code || code->empty()) {
        return false;
    }
    // Checking the characters instead of converting them means that no length can overflow. "0",
    // "+0" and "-000" pass; "-", "0.0" and "01" do not.
    std::size_t start = (code->front() == '+' || code->front() == '-') ? 1 : 0;
    if (start == code->size()) {
        return false;
    }
    for (std::size_t i = start; i < code->size(); ++i) {
        if ((*code)[i] != '0') {
            return false;
        }
    }
    return true;
}

QVFeedbackConfigRequest::QVFeedbackConfigRequest() {
    urlHeader = userHostPath("/tovik/feedconf");
}

QVParams QVFeedbackConfigRequest::specialParameters() const {
    // "0" is sent until a configuration version has been stored.
    auto version = UserDefaults::standardUserDefaults()->stringForKey(QVFeedbackConfigVersionKey);
    return QVParams{{"version", version.value_or("0")}};
}

std::shared_ptr<QVFeedbackConfigResponse> qvFeedbackConfigReply(const std::string& text) {
    auto model = QVMapper<QVFeedbackConfigResponse>::fromJSONString(text);
    if (!model || !model->status) {
        return nullptr;
    }
    const auto& status = *model->status;
    long value = 0;
    auto [end, failure] = std::from_chars(status.data(), status.data() + status.size(), value);
    // The whole text must be consumed: "200" and "0200" pass, while "200x", "200 " and "+200"
    // fail, as std::from_chars accepts neither trailing text nor a plus sign.
    if (failure != std::errc() || end != status.data() + status.size() || value != 200) {
        return nullptr;
    }
    return model;
}

std::shared_ptr<QVFeedbackSendResponse> qvFeedbackSendReply(const std::string& text) {
    auto model = QVMapper<QVFeedbackSendResponse>::fromJSONString(text);
    return model && qvFeedbackCodeIsSuccess(model->code) ? model : nullptr;
}

std::shared_ptr<QVFeedbackResponse> qvFeedbackFetchReply(const std::string& text) {
    auto model = QVMapper<QVFeedbackResponse>::fromJSONString(text);
    return model && qvFeedbackCodeIsSuccess(model->code) ? model : nullptr;
}

std::any QVFeedbackConfigRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    // The pointer is wrapped only when it is set, so a non-empty std::any always holds a model.
    // Readers must cast to exactly this shared_ptr type.
    if (auto model = qvFeedbackConfigReply(*text)) {
        return model;
    }
    return {};
}

QVFeedbackSendRequest::QVFeedbackSendRequest() {
    urlHeader = userHostPath("/tovik/addsuggestion");
}

QVParams QVFeedbackSendRequest::specialParameters() const {
    QVParams fields{{"type", static_cast<std::int64_t>(type)}};
    // Message fields accompany the text type only; any other type sends nothing but "type".
    if (type == FeedbackDetailItemType::Text) {
        fields["content"] = messageText;
        fields["seconds"] = 0;
    }
    return fields;
}

std::any QVFeedbackSendRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    if (auto model = qvFeedbackSendReply(*text)) {
        return model;
    }
    return {};
}

QVFetchFeedbackRequest::QVFetchFeedbackRequest() {
    urlHeader = userHostPath("/tovik/getsuggestion");
}

std::any QVFetchFeedbackRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    if (auto model = qvFeedbackFetchReply(*text)) {
        return model;
    }
    return {};
}
