#include "App/API/ZMRequestBase.h"

#include "App/API/LevelledLogger.h"
#include "App/API/QVHTTPClient.h"
#include "App/API/QVSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"

namespace {

// The second HTTP client: its own session, no shared settings with the GET base.
QVHTTPClient& legacyClient() {
    static QVHTTPClient client(std::make_shared<URLSession>());
    return client;
}

}  // namespace

ZMRequestBase::ZMRequestBase() : appv(Bundle::mainBundle()->shortVersionString()) {}

ZMRequestBase::~ZMRequestBase() = default;

double ZMRequestBase::requestTimeout() {
    return QVSettings::seconds(QVSettings::kLegacyRequestTimeout, kDefaultTimeout);
}

std::map<std::string, std::string> ZMRequestBase::generateParamDict() const {
    std::map<std::string, std::string> out;
    auto add = [&out](const char* key, const std::optional<std::string>& value) {
        if (value) {
            out[key] = *value;
        }
    };
    add("platform", platform);
    add("code", code);
    add("plattype", plattype);
    add("version", version);
    add("uuid", uuid);
    add("pl", pl);
    add("appv", appv);
    add("appfrom", appfrom);
    return out;
}

std::string ZMRequestBase::generateFullUrl() const {
    auto params = generateParamDict();
    std::string url = urlHead.value_or("");
    if (!params.empty()) {
        url += "?" + QVHTTPClient::queryString(QVTextParams(params.begin(), params.end()));
    }
    return url;
}

void ZMRequestBase::startRequest() {
    auto address = generateFullUrl();
    QV_LOG_INFO(">>>>>>>>>>>>>>>>>>>>>>>>>" + address);
    std::weak_ptr<ZMRequestBase> weakSelf = weak_from_this();
    request_ =
        legacyClient().request("GET", address, {}, QVHTTPClient::ParameterEncoding::URL, {}, requestTimeout(),
                               [weakSelf](const std::optional<std::string>& text,
                                          std::shared_ptr<HTTPURLResponse>, std::shared_ptr<Error> error) {
                                   if (auto self = weakSelf.lock()) {
                                       if (error) {
                                           self->dealWithResponseJson(std::nullopt, std::move(error));
                                       } else {
                                           self->dealWithResponseJson(text, nullptr);
                                       }
                                   }
                               });
}

void ZMRequestBase::stopRequest() {
    if (request_) {
        request_->cancel();
    }
}

void ZMRequestBase::dealWithResponseJson(const std::optional<std::string>&, std::shared_ptr<Error>) {}
