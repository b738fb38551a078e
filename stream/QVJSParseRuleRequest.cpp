#include "stream/QVJSParseRuleRequest.h"

#include "App/API/QVMapper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

QVJSParseRuleRequest::QVJSParseRuleRequest() {
    if (auto& hosts = TovikAPI::sharedInstance()._hosts) {
        urlHeader = hosts->play + kPath;
    }
}

std::any QVJSParseRuleRequest::responseToModel(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto model = QVMapper<QVJSParseRuleResponse>::fromJSONString(*text);
    if (!model) {
        return {};
    }
    return model;
}

std::shared_ptr<QVJSParseRuleRequest> QVJSParseRuleRequest::startRuleUpdate(std::function<void()> finished) {
    auto request = std::make_shared<QVJSParseRuleRequest>();
    auto stored = UserDefaults::standardUserDefaults()->integerForKey(kVersionKey);
    request->dynamicParameters[kVersionKey] = stored >= 1 ? nlohmann::json(stored) : nlohmann::json("");
    request->startRequest([finished = std::move(finished)](const std::any& model, std::shared_ptr<Error>) {
        if (auto* reply = std::any_cast<std::shared_ptr<QVJSParseRuleResponse>>(&model); reply && *reply) {
            storeRule(**reply);
        }
        if (finished) {
            finished();
        }
    });
    return request;
}

void QVJSParseRuleRequest::storeRule(const QVJSParseRuleResponse& response) {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setInteger(static_cast<long>(response.version), kVersionKey);
    defaults->synchronize();
    if (!response.code) {
        return;
    }
    auto& files = FileManager::defaultManager();
    const std::string documents = Sandbox::documentsDirectory();
    files.createDirectoryAtPath(documents, true);
    const std::string& code = *response.code;
    if (!code.empty()) {
        std::string script = code;
        if (code.find(kBridgeConnectionName) == std::string::npos) {
            if (auto path = Bundle::mainBundle()->pathForResource("bridge_code", "js")) {
                script += "\n" + files.contentsAtPath(*path).value_or("");
            }
        }
        if (auto decoded = removingPercentEncoding(script)) {
            files.writeToFile(documents + "/" + kRuleFileName, *decoded, true);
        }
    }
    if (auto decoded = removingPercentEncoding(code)) {
        files.writeToFile(documents + "/" + kRulePageFileName, *decoded, true);
    }
}
