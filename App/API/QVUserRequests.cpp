/*
 * Gives each user service request its address at construction and reduces its reply to the model
 * the handler tests. Each responseToModel returns an empty std::any when the text is absent or
 * does not map, so a handler must check for a value before it casts. Login and logout also take
 * device values from the common parameters.
 */
#include "App/API/QVUserRequests.h"

#include "App/API/Models/QVLogoutRequestItem.h"
#include "App/API/Models/QVServerTokenRequest_Item.h"
#include "App/API/Models/QVSmsCodeRequest_Item.h"
#include "App/API/Models/QVUpdataUserinfoRequest_Item.h"
#include "App/API/QVMapper.h"
#include "App/API/QVSettings.h"
#include "platform/crypto/MD5.h"

namespace {

// Without loaded hosts the result is empty, and an address built from it is the bare path.
std::string userHost() {
    auto& api = TovikAPI::sharedInstance();
    return api._hosts ? api._hosts->user : std::string();
}

// The lookup refreshes the common parameters and returns the percent-encoded value. The merge
// drops empty values, so an empty parameter and a missing one both come back as empty text.
std::string commonValue(const char* key) {
    auto common = TovikAPI::paramsByAppend(nullptr, nullptr, true);
    auto found = common.find(key);
    return found == common.end() ? std::string() : found->second;
}

}  // namespace

QVSmsCodeRequest::QVSmsCodeRequest() {
    urlHeader = userHost() + "/tovik/smcode";
}

std::any QVSmsCodeRequest::responseToModel(const std::optional<std::string>& text) {
    auto reply = text ? QVMapper<QVSmsCodeRequest_Item>::fromJSONString(*text) : nullptr;
    if (!reply || !reply->codeKey) {
        return {};
    }
    return *reply->codeKey;
}

QVLoginRequest::QVLoginRequest() {
    urlHeader = userHost() + "/tovik/login";
}

QVParams QVLoginRequest::specialParameters() const {
    return {{"productid", commonValue("pl")}, {"uuid", commonValue("lc")}};
}

std::any QVLoginRequest::responseToModel(const std::optional<std::string>& text) {
    auto reply = text ? QVMapper<QVServerTokenRequest_Item>::fromJSONString(*text) : nullptr;
    if (!reply) {
        return {};
    }
    // The model is returned whatever its code says; succeeded tells an accepted login from a
    // refused one.
    return reply;
}

std::optional<std::string> QVLoginRequest::signature(const std::string& openId) {
    auto salt = QVSettings::value(kLoginSaltSetting);
    // An empty salt counts as missing, so no digest is made from the open id alone.
    if (!salt || salt->empty()) {
        return std::nullopt;
    }
    return MD5::hex(*salt + openId + *salt);
}

bool QVLoginRequest::succeeded(const std::any& model) {
    // The pointer form of any_cast gives null for an empty std::any or another type instead of
    // throwing, so a failed request's model can be passed in directly. An absent code does not
    // equal "0" either.
    auto reply = std::any_cast<std::shared_ptr<QVServerTokenRequest_Item>>(&model);
    return reply && *reply && (*reply)->codeKey == "0";
}

QVLogoutRequest::QVLogoutRequest() {
    urlHeader = userHost() + "/tovik/logout";
}

QVParams QVLogoutRequest::specialParameters() const {
    return {{"uuid", commonValue("lc")}};
}

std::any QVLogoutRequest::responseToModel(const std::optional<std::string>& text) {
    auto reply = text ? QVMapper<QVLogoutRequestItem>::fromJSONString(*text) : nullptr;
    if (!reply || !reply->code) {
        return {};
    }
    return *reply->code;
}

QVUpdataUserinfoRequest::QVUpdataUserinfoRequest() {
    urlHeader = userHost() + "/tovik/modifyuser";
}

std::any QVUpdataUserinfoRequest::responseToModel(const std::optional<std::string>& text) {
    auto reply = text ? QVMapper<QVUpdataUserinfoRequest_Item>::fromJSONString(*text) : nullptr;
    if (!reply || !reply->code) {
        return {};
    }
    QVUpdataUserinfoModel model;
    // Only the code is required; a missing cost becomes 0 and a missing message becomes empty
    // text.
    model.code = *reply->code;
    model.cost = reply->cost.value_or(0);
    model.msg = reply->msg.value_or("");
    return model;
}
