#include "Scenes/Message/MsgRequst.h"

#include <nlohmann/json.hpp>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/TovikAPI.h"
#include "platform/foundation/JSONSerialization.h"

std::optional<std::string> MsgRequst::getToken() {
    auto user = TovikAPI::storedUser();
    if (!user || !user->token || user->token->empty()) {
        return std::nullopt;
    }
    return user->token;
}

std::optional<bool> MsgRequst::newsFlag(const std::string& text) {
    nlohmann::json reply;
    if (!JSONSerialization::JSONObjectWithData(text, reply) || !reply.is_object()) {
        return std::nullopt;
    }
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) {
        return std::nullopt;
    }
    auto flag = data->find("isHasNews");
    if (flag == data->end()) {
        return std::nullopt;
    }
    if (flag->is_boolean()) {
        return flag->get<bool>();
    }
    if (flag->is_number()) {
        return flag->get<double>() != 0;
    }
    return std::nullopt;
}

void MsgRequst::isHaveNews(std::function<void(bool)> completion) {
    auto token = getToken();
    if (!token) {
        return;
    }
    auto& api = TovikAPI::sharedInstance();
    std::string address = (api._hosts ? api._hosts->user : std::string()) + "/tovik/checkfeed";
    // The client holds the request until the reply is handled; the completion keeps this object alive.
    QVHTTPClient::defaultClient().request(
        "GET", address, QVTextParams{{"token", *token}}, QVHTTPClient::ParameterEncoding::URL, {}, 0,
        [self = shared_from_this(), completion](const std::optional<std::string>& text, auto, auto error) {
            if (error || !text) {
                return;
            }
            if (auto flag = newsFlag(*text); flag && completion) {
                completion(*flag);
            }
        });
}
