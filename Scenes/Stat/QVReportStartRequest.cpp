/*
 * Fills in the launch report from the stored user and the device helpers. The host is read once,
 * in the constructor, so the API's hosts must be set before the object is made; without them the
 * address stays empty.
 */
#include "Scenes/Stat/QVReportStartRequest.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserSession.h"
#include "Scenes/Stat/TTDataReportCommon.h"

QVReportStartRequest::QVReportStartRequest() {
    auto& api = TovikAPI::sharedInstance();
    urlHeader = api._hosts ? api._hosts->stat : std::string();
}

QVParams QVReportStartRequest::specialParameters() const {
    auto user = QVUserSession::storedUser();
    // The two user fields are decided separately: a stored user with id 42 and no token gives uid
    // "42" with ilu "1".
    return {
        {"uid", user && user->userId ? std::to_string(*user->userId) : std::string()},
        {"ilu", user && user->token ? "0" : "1"},
        {"osv", TTDataReportCommon::getSystemVersionNumber()},
        {"bd", TTDataReportCommon::getTerminalBrand()},
        {"xh", TTDataReportCommon::getMachineName()},
        {"reso", TTDataReportCommon::getScreenResolution()},
        {"inu", "1"},
        {"br", ""},
        {"type", "env"},
        {"os", "ios"},
    };
}

std::any QVReportStartRequest::responseToModel(const std::optional<std::string>&) {
    return {};
}
