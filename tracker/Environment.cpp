#include "tracker/Environment.h"

#include <fstream>
#include <sstream>

#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceInfo.h"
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

}  // namespace

Environment::Environment() : timestamp(nowMs()) {}

void Environment::collect(const std::string& deviceId, int nwStatus) {
    logText("Start to initialize env");
    auto defaults = UserDefaults::standardUserDefaults();
    int64_t booted = bootTimeMs();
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
    startId = deviceId + "_" + std::to_string(booted);
    logText("start id:%s", startId.c_str());
    setStartId(startId);
    model = DeviceInfo::model();
    setHardwareType(model);
    osType = 1;
    osVersion.setVersion(DeviceInfo::systemVersion());
    imei = deviceId;
    networkType = nwStatus;
}

std::string Environment::networkTypeName() const {
    return networkType == 1 ? "WIFI" : networkType == 0 ? "MOBILE" : "UNKNOWN";
}

std::string deviceIdentifier() {
    std::string id = replaceAll(DeviceInfo::identifierForVendor(), "-", "");
    if (id.empty()) {
        logText("Can't get auid");
    }
    return id;
}

}  // namespace orlis
