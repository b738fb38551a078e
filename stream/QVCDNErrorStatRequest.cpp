#include "stream/QVCDNErrorStatRequest.h"

#include <ctime>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVDeviceInfo.h"
#include "App/API/QVUserSession.h"
#include "platform/uikit/UIDevice.h"

namespace {

std::string cdnReportDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

std::string cdnCommonParam(const QVTextParams& params, const std::string& key) {
    auto found = params.find(key);
    return found == params.end() ? std::string() : found->second;
}

}  // namespace

QVCDNErrorItem::QVCDNErrorItem() {
    auto& api = TovikAPI::sharedInstance();
    auto params = api.refreshedParams();
    const auto& device = UIDevice::currentDevice();
    body["platform"] = {{"hardware", QVDeviceInfo::modelName()},
                        {"sys", device.systemName + " " + device.systemVersion},
                        {"date", cdnReportDate()},
                        {"ip", cdnCommonParam(params, "ip")}};
    body["app"] = {{"name", cdnCommonParam(params, "device")},
                   {"ver", cdnCommonParam(params, "appv")},
                   {"splatid", api._player ? api._player->splatid : std::string()}};
    // The user is named by the stored user's uid, never by the session token the parameters carry.
    auto token = params.find("token");
    body["user"] = nlohmann::json::object();
    if (token != params.end()) {
        auto user = QVUserSession::storedUser();
        body["user"]["uid"] = user && user->userId ? std::to_string(*user->userId) : std::string();
    }
    body["user"]["type"] = token != params.end() ? "register" : "anonymous";
    body["user"]["location"] = cdnCommonParam(params, "city");
    body["resource"] = nlohmann::json::object();
    body["vrn"] = nlohmann::json::object();
    body["msg"] = nlohmann::json::array();
}

void QVCDNErrorItem::addMsg(const std::string& phase, const std::string& url,
                            const std::optional<std::string>& code, const std::optional<std::string>& data) {
    nlohmann::json message{{"phase", phase}, {"url", url}};
    if (data) {
        message["data"] = *data;
    }
    if (code) {
        message["code"] = *code;
    }
    body["msg"].push_back(std::move(message));
}

std::optional<nlohmann::json> QVCDNErrorItem::messageFor(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    auto url = entry.find("url");
    if (url == entry.end() || !url->is_string()) {
        return std::nullopt;
    }
    auto type = entry.find("type");
    bool gslb = type != entry.end() && type->is_string() && type->get<std::string>() == "gslb";
    nlohmann::json message{{"phase", gslb ? "vrn init" : "query resource"}, {"url", url->get<std::string>()}};
    if (auto info = entry.find("info"); info != entry.end() && info->is_string()) {
        message["data"] = info->get<std::string>();
    }
    if (auto code = entry.find("code");
        code != entry.end() && code->is_number_integer() && code->get<std::int64_t>() != 200) {
        message["code"] = std::to_string(code->get<std::int64_t>());
    }
    return message;
}

QVCDNErrorStatRequest::QVCDNErrorStatRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = (api._hosts ? api._hosts->play : std::string()) + "/tovik/vrnreport";
}

void QVCDNErrorStatRequest::setResourceName(const std::optional<std::string>& name) {
    resourceName = name;
    if (name) {
        errorStatItem.setResourceName(*name);
    }
}

void QVCDNErrorStatRequest::startRequest(CompletedHandler handler) {
    if (!errorStatItem.hasMessages()) {
        return;
    }
    postData = errorStatItem.body;
    QVPostBaseRequest::startRequest(std::move(handler));
}
