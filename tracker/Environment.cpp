#include "tracker/Environment.h"

#include <fstream>
#include <sstream>

#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceInfo.h"
#include "platform/security/SecureStore.h"
#include "tracker/TrackerUtil.h"

namespace orlis {

namespace {

// The host's boot time in milliseconds, from the kernel's "btime" line.
int64_t bootTimeMs() {
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (line.rfind("btime ", 0) == 0) {
            return std::stoll(line.substr(6)) * 1000;
        }
    }
    return 0;
}

std::string deviceIdKey() {
    return std::string(kDeviceIdService) + "/" + kDeviceIdAccount;
}

}  // namespace

Environment::Environment() : timestamp(nowMs()) {}

void Environment::collect(int nwStatus) {
    logText("Start to initialize env");
    auto defaults = UserDefaults::standardUserDefaults();
    int64_t booted = bootTimeMs();
    if (booted != 0) {
        logText("boot up time:%lld", static_cast<long long>(booted));
    }
    int64_t stored = defaults->int64ForKey("bootuptime");
    if (booted - stored > 3000) {
        defaults->setInt64(booted, "bootuptime");
        defaults->synchronize();
        isFirstStart = true;
    } else {
        booted = stored;
        isFirstStart = false;
    }
    bootTime = booted;
    startId = deviceIdentifier() + "_" + std::to_string(booted);
    logText("start id:%s", startId.c_str());
    setStartId(startId);
    hardware.model = DeviceInfo::model();
    setHardwareType(hardware.model);
    auto battery = DeviceInfo::battery();
    hardware.battery = {battery.temperature, battery.status, battery.charging};
    os.type = 1;
    os.version.setVersion(DeviceInfo::systemVersion());
    SimCard card;
    card.imei = deviceIdentifier();
    cards.push_back(card);
    network.type = nwStatus;
}

std::string Environment::networkTypeName() const {
    return network.type == 1 ? "WIFI" : network.type == 0 ? "MOBILE" : "UNKNOWN";
}

std::string deviceIdentifier() {
    auto store = SecureStore::standard();
    auto id = store->stringForKey(deviceIdKey());
    if (!id || id->empty()) {
        // A store that cannot keep it still gives this start an identifier.
        id = newUuidString();
        store->setString(*id, deviceIdKey());
    }
    std::string plain = replaceAll(*id, "-", "");
    if (plain.empty()) {
        logText("Can't get auid");
    }
    return plain;
}

}  // namespace orlis
