#pragma once
// Facts about the device that requests and statistics carry: model, system name and version, hardware
// machine identifier and the identifier for vendor. The first four are settings (a headless host is no
// phone); the vendor identifier is made once and kept in the sandbox, so it stays the same across restarts.

#include <string>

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

    static void setModel(const std::string& model);
    static void setSystemName(const std::string& name);
    static void setSystemVersion(const std::string& version);
    static void setMachine(const std::string& machine);
};
