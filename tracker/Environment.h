#pragma once
// The device environment collected once at the tracker's start: the boot time and start id, and the
// hardware, system, network and phone figures the environment message writes. A figure the device does not
// report keeps its empty default and is left out of the message.

#include <cstdint>
#include <string>
#include <vector>

#include "tracker/Version.h"

namespace orlis {

struct Environment {
    struct Vendor {
        std::string name;
        Version version;
    };
    struct Cpu {
        std::string version;
        int cores = 0;
        // Kilohertz.
        std::string maxFrequency;
    };
    // Sizes in kilobytes.
    struct InnerStorage {
        std::string capacity;
        std::string used;
    };
    struct Storage {
        std::string memoryCapacity;
        InnerStorage inner;
        std::vector<InnerStorage> externals;
    };
    struct Screen {
        std::string widthPixels;
        std::string heightPixels;
    };
    struct CameraInfo {
        std::string location;
        // In units of ten thousand pixels.
        std::string pixels;
    };
    struct Battery {
        std::string temperature;
        // -1 while there is no reading.
        int status = -1;
        bool charging = false;
    };
    struct Hardware {
        Vendor vendor;
        Version version;
        Cpu cpu;
        Storage storage;
        std::vector<Screen> screens;
        std::vector<CameraInfo> cameras;
        std::string model;
        Battery battery;
    };
    struct OS {
        int type = 1;
        bool rooted = false;
        Version version;
        std::string cpVersion;
        Version kernel;
        Version ui;
        std::string releaseBranch;
    };
    struct Network {
        // 1 Wi-Fi, 0 cellular, anything else no network.
        int type = -1;
        std::string ip;
        std::string mac;
        std::string wifiSsid;
    };
    struct SimCard {
        std::string carrier;
        std::string networkType;
        std::string imei;
        std::string fimei;
        std::string number;
    };

    int64_t timestamp = 0;
    int64_t bootTime = 0;
    std::string startId;
    Hardware hardware;
    OS os;
    Network network;
    std::vector<SimCard> cards;
    std::string userId;
    std::string appInfo;
    bool isFirstStart = true;

    Environment();
    // Reads the boot time (a new start when it is more than 3 s past the stored one), sets the process's
    // start id and hardware type, the OS, the SIM card carrying the device identifier, the battery and the
    // network type.
    void collect(int nwStatus);
    // "WIFI", "MOBILE" or "UNKNOWN".
    std::string networkTypeName() const;
};

// The keychain item of the device identifier.
inline constexpr const char* kDeviceIdService = "com.orvu.orlistracker";
inline constexpr const char* kDeviceIdAccount = "auid";

// The device identifier without hyphens: kept in the keychain (service kDeviceIdService, account
// kDeviceIdAccount) as a 36-character UUID, made and stored there when missing.
std::string deviceIdentifier();

}  // namespace orlis
