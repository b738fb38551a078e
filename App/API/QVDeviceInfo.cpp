#include "App/API/QVDeviceInfo.h"

#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/net/DeviceInfo.h"
#include "platform/net/Reachability.h"
#include "platform/net/TelephonyNetworkInfo.h"
#include "platform/uikit/UIScreen.h"

namespace {

const std::unordered_map<std::string, std::string>& modelTable() {
    static const std::unordered_map<std::string, std::string> table = {
        {"iPod5,1", "iPod Touch 5"},    {"iPhone3,1", "iPhone 4"},  {"iPhone3,2", "iPhone 4"},
        {"iPhone3,3", "iPhone 4"},      {"iPhone4,1", "iPhone 4S"}, {"iPhone5,1", "iPhone 5"},
        {"iPhone5,2", "iPhone 5"},      {"iPhone5,3", "iPhone 5C"}, {"iPhone5,4", "iPhone 5C"},
        {"iPhone6,1", "iPhone 5S"},     {"iPhone6,2", "iPhone 5S"}, {"iPhone7,2", "iPhone 6"},
        {"iPhone7,1", "iPhone 6 Plus"}, {"iPad2,1", "iPad 2"},      {"iPad2,2", "iPad 2"},
        {"iPad2,3", "iPad 2"},          {"iPad2,4", "iPad 2"},      {"iPad3,1", "iPad 3"},
        {"iPad3,2", "iPad 3"},          {"iPad3,3", "iPad 3"},      {"iPad3,4", "iPad 4"},
        {"iPad3,5", "iPad 4"},          {"iPad3,6", "iPad 4"},      {"iPad4,1", "iPad Air"},
        {"iPad4,2", "iPad Air"},        {"iPad4,3", "iPad Air"},    {"iPad5,1", "iPad Air 2"},
        {"iPad5,3", "iPad Air 2"},      {"iPad5,4", "iPad Air 2"},  {"iPad2,5", "iPad Mini"},
        {"iPad2,6", "iPad Mini"},       {"iPad2,7", "iPad Mini"},   {"iPad4,4", "iPad Mini"},
        {"iPad4,5", "iPad Mini"},       {"iPad4,6", "iPad Mini"},   {"iPad4,7", "iPad Mini"},
        {"iPad4,8", "iPad Mini"},       {"iPad4,9", "iPad Mini"},   {"x86_64", "Simulator"},
        {"i386", "Simulator"},
    };
    return table;
}

const std::unordered_map<std::string_view, std::string_view>& networkTable() {
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {"GPRS", "2G"},         {"Edge", "2G"},   {"WCDMA", "3G"},        {"HSDPA", "3G"},
        {"HSUPA", "3G"},        {"CDMA1x", "3G"}, {"CDMAEVDORev0", "3G"}, {"CDMAEVDORevA", "3G"},
        {"CDMAEVDORevB", "3G"}, {"eHRPD", "3G"},  {"LTE", "4G"},
    };
    return table;
}

std::mutex& sourcesMutex() {
    static std::mutex mutex;
    return mutex;
}

QVDeviceInfo::Sources& sources() {
    static QVDeviceInfo::Sources value;
    return value;
}

QVDeviceInfo::Sources currentSources() {
    std::lock_guard lock(sourcesMutex());
    return sources();
}

}  // namespace

std::string QVDeviceInfo::modelNameForMachine(const std::string& machine) {
    auto it = modelTable().find(machine);
    return it == modelTable().end() ? machine : it->second;
}

std::string QVDeviceInfo::modelName() {
    return modelNameForMachine(DeviceInfo::machine());
}

std::string QVDeviceInfo::statResolution(double height, double width) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d_%d", static_cast<int>(height), static_cast<int>(width));
    return buffer;
}

std::string QVDeviceInfo::statResolution() {
    auto bounds = UIScreen::mainScreen().bounds();
    return statResolution(bounds.size.height, bounds.size.width);
}

std::string QVDeviceInfo::mobileStatusForRadioTechnology(const std::optional<std::string>& technology) {
    // The telephony framework names technologies with this prefix ("CTRadioAccessTechnologyLTE").
    constexpr std::string_view kPrefix = "CTRadioAccessTechnology";
    std::string_view name = technology ? std::string_view(*technology) : std::string_view("GPRS");
    if (name.starts_with(kPrefix)) {
        name.remove_prefix(kPrefix.size());
    }
    auto it = networkTable().find(name);
    return std::string(it == networkTable().end() ? "2G" : it->second);
}

std::string QVDeviceInfo::mobileStatus() {
    if (auto radio = currentSources().radioAccessTechnology) {
        return mobileStatusForRadioTechnology(radio());
    }
    auto technology = TelephonyNetworkInfo().currentRadioAccessTechnology();
    return mobileStatusForRadioTechnology(technology.empty() ? std::nullopt
                                                             : std::optional<std::string>(technology));
}

void QVDeviceInfo::setSources(Sources value) {
    std::lock_guard lock(sourcesMutex());
    sources() = std::move(value);
}

QVDeviceInfo::Facts QVDeviceInfo::currentFacts() {
    if (auto facts = currentSources().facts) {
        return facts();
    }
    Facts facts;
    facts.systemName = DeviceInfo::systemName();
    facts.systemVersion = DeviceInfo::systemVersion();
    if (auto identifier = DeviceInfo::identifierForVendor(); !identifier.empty()) {
        facts.deviceIdentifier = identifier;
    }
    auto bounds = UIScreen::mainScreen().bounds();
    facts.screenWidth = bounds.size.width;
    facts.screenHeight = bounds.size.height;
    return facts;
}

QVDeviceInfo::Reachability QVDeviceInfo::reachabilityStatus() {
    if (auto reachability = currentSources().reachability) {
        return reachability();
    }
    switch (::Reachability::reachabilityForInternetConnection()->currentReachabilityStatus()) {
        case ReachableViaWiFi:
            return Reachability::WiFi;
        case ReachableViaWWAN:
            return Reachability::Cellular;
        case NotReachable:
            break;
    }
    return Reachability::None;
}
