#include "Scenes/Stat/TTDataReportCommon.h"

#include <cctype>
#include <cstdio>

#include "App/API/QVDeviceInfo.h"
#include "platform/net/DeviceInfo.h"
#include "platform/uikit/UIScreen.h"
#include "tracker/TrackerUtil.h"

std::string TTDataReportCommon::getMachineName() {
    return DeviceInfo::machine();
}

std::string TTDataReportCommon::getNetWorkStates() {
    switch (QVDeviceInfo::reachabilityStatus()) {
        case QVDeviceInfo::Reachability::WiFi:
            return "wifi";
        case QVDeviceInfo::Reachability::Cellular: {
            auto generation = QVDeviceInfo::mobileStatus();
            for (auto& c : generation) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return generation;
        }
        case QVDeviceInfo::Reachability::None:
            break;
    }
    return "";
}

std::string TTDataReportCommon::getMacAddress() {
    return DeviceInfo::identifierForVendor();
}

std::string TTDataReportCommon::getSystemVersionNumber() {
    return QVDeviceInfo::currentFacts().systemVersion;
}

std::string TTDataReportCommon::getUniqueIdentification() {
    return QVDeviceInfo::currentFacts().deviceIdentifier.value_or("");
}

std::string TTDataReportCommon::getScreenResolution() {
    const auto& screen = UIScreen::mainScreen();
    auto bounds = screen.bounds();
    char text[64];
    std::snprintf(text, sizeof text, "%.0f_%.0f", bounds.size.width * screen.scale(),
                  bounds.size.height * screen.scale());
    return text;
}

std::string TTDataReportCommon::getPlaProcessUUID() {
    return orlis::newUuidString();
}
