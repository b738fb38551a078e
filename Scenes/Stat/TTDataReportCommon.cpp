#include "Scenes/Stat/TTDataReportCommon.h"

#include <cctype>
#include <cstdio>
#include <random>

#include "App/API/QVDeviceInfo.h"
#include "platform/net/DeviceInfo.h"
#include "platform/uikit/UIScreen.h"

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
    static std::mt19937_64 generator{std::random_device{}()};
    unsigned char bytes[16];
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(generator());
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}
