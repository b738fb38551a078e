#include "platform/net/DeviceInfo.h"

#include <sys/utsname.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Sandbox.h"

namespace {

constexpr const char* kVendorIdentifierFile = "identifierForVendor";

struct Facts {
    std::mutex mutex;
    std::string model = "iPhone";
    std::string systemName = "iOS";
    std::string systemVersion = "9.3";
    std::optional<std::string> machine;
    std::optional<DeviceBattery> battery;
};

Facts& facts() {
    static Facts shared;
    return shared;
}

bool isUUID(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

std::string makeUUID() {
    std::random_device random;
    unsigned char bytes[16];
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(random() & 0xff);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return text;
}

std::string firstLine(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Tenths of a degree as sysfs writes them, as degrees; none for anything else (a driver may write "-").
std::optional<std::string> degreesOfTenths(const std::string& text) {
    long tenths = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, tenths);
    if (error != std::errc() || stop != end || text.empty() || tenths < -10000 || tenths > 10000) {
        return std::nullopt;
    }
    return std::string(tenths < 0 && tenths > -10 ? "-" : "") + std::to_string(tenths / 10) + "." +
           std::to_string(std::labs(tenths % 10));
}

// Six bytes in two hex digits each, joined by colons, not all of them zero (an interface without one,
// such as loopback, reports that).
bool isHardwareAddress(const std::string& text) {
    if (text.size() != 17) {
        return false;
    }
    bool zero = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2) {
            if (text[i] != ':') {
                return false;
            }
        } else if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        } else if (text[i] != '0') {
            zero = false;
        }
    }
    return !zero;
}

}  // namespace

std::string DeviceInfo::macAddress() {
    return macAddressInFolder("/sys/class/net");
}

std::string DeviceInfo::macAddressInFolder(const std::string& folder) {
    std::set<std::filesystem::path> interfaces;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        interfaces.insert(entry.path());
    }
    for (const auto& interface : interfaces) {
        auto address = firstLine(interface / "address");
        if (isHardwareAddress(address)) {
            return address;
        }
    }
    return {};
}

DeviceBattery DeviceInfo::battery() {
    {
        std::lock_guard<std::mutex> lock(facts().mutex);
        if (facts().battery) {
            return *facts().battery;
        }
    }
    return batteryInFolder("/sys/class/power_supply");
}

DeviceBattery DeviceInfo::batteryInFolder(const std::string& folder) {
    DeviceBattery battery;
    std::error_code error;
    for (const auto& supply : std::filesystem::directory_iterator(folder, error)) {
        if (firstLine(supply.path() / "type") != "Battery") {
            continue;
        }
        auto status = firstLine(supply.path() / "status");
        battery.status = status == "Charging"       ? 2
                         : status == "Discharging"  ? 3
                         : status == "Not charging" ? 4
                         : status == "Full"         ? 5
                                                    : 1;
        battery.charging = battery.status == 2;
        battery.temperature = degreesOfTenths(firstLine(supply.path() / "temp")).value_or("");
        break;
    }
    return battery;
}

void DeviceInfo::setBattery(std::optional<DeviceBattery> battery) {
    std::lock_guard<std::mutex> lock(facts().mutex);
    facts().battery = std::move(battery);
}

std::string DeviceInfo::model() {
    std::lock_guard<std::mutex> lock(facts().mutex);
    return facts().model;
}

std::string DeviceInfo::systemName() {
    std::lock_guard<std::mutex> lock(facts().mutex);
    return facts().systemName;
}

std::string DeviceInfo::systemVersion() {
    std::lock_guard<std::mutex> lock(facts().mutex);
    return facts().systemVersion;
}

std::string DeviceInfo::machine() {
    std::lock_guard<std::mutex> lock(facts().mutex);
    if (facts().machine) {
        return *facts().machine;
    }
    struct utsname name {};
    return ::uname(&name) == 0 ? std::string(name.machine) : std::string();
}

std::string DeviceInfo::identifierForVendor() {
    // One lock for read-or-create, so two first callers agree on the identifier.
    std::lock_guard<std::mutex> lock(facts().mutex);
    std::string path = Sandbox::preferencesDirectory() + "/" + kVendorIdentifierFile;
    auto& files = FileManager::defaultManager();
    if (auto stored = files.contentsAtPath(path); stored && isUUID(*stored)) {
        return *stored;
    }
    std::string identifier = makeUUID();
    files.writeToFile(path, identifier, true);
    return identifier;
}

void DeviceInfo::setModel(const std::string& model) {
    std::lock_guard<std::mutex> lock(facts().mutex);
    facts().model = model;
}

void DeviceInfo::setSystemName(const std::string& name) {
    std::lock_guard<std::mutex> lock(facts().mutex);
    facts().systemName = name;
}

void DeviceInfo::setSystemVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(facts().mutex);
    facts().systemVersion = version;
}

void DeviceInfo::setMachine(const std::string& machine) {
    std::lock_guard<std::mutex> lock(facts().mutex);
    facts().machine = machine;
}
