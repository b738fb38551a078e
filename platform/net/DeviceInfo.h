#pragma once
// Facts about the device that requests and statistics carry: model, system name and version, hardware
// machine identifier, network hardware address and the identifier for vendor. The first four are settings (a
// headless host is no phone); the vendor identifier is made once and kept in the sandbox, so it stays the
// same across restarts.

#include <optional>
#include <string>

// The battery as the device reports it.
struct DeviceBattery {
    // Degrees Celsius as text; empty when unknown.
    std::string temperature;
    // 1 unknown, 2 charging, 3 discharging, 4 not charging, 5 full; -1 without a battery.
    int status = -1;
    bool charging = false;
};

class DeviceInfo {
  public:
    // "iPhone" unless set.
    static std::string model();
    // "iOS" unless set.
    static std::string systemName();
    // "9.3" unless set.
    static std::string systemVersion();
    // The hardware identifier ("iPhone7,2"); the host's machine name (uname) unless set.
    static std::string machine();
    // An upper-case UUID text, read from the sandbox's preferences folder or made and stored there.
    static std::string identifierForVendor();

    // The network hardware address of the host's first interface (by name) that has one, as the system
    // writes it ("02:42:ac:11:00:02"); empty when none has.
    static std::string macAddress();
    // The same for a folder laid out like /sys/class/net.
    static std::string macAddressInFolder(const std::string& folder);

    // The host's first battery (/sys/class/power_supply), or the one set; status -1 without one.
    static DeviceBattery battery();
    // The first battery of a folder laid out like /sys/class/power_supply; a value that cannot be read
    // counts as unknown.
    static DeviceBattery batteryInFolder(const std::string& folder);

    static void setModel(const std::string& model);
    // A battery to report instead of the host's; none goes back to the host's.
    static void setBattery(std::optional<DeviceBattery> battery);
    static void setSystemName(const std::string& name);
    static void setSystemVersion(const std::string& version);
    static void setMachine(const std::string& machine);
};
