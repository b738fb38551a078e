#pragma once
// The device facts that report parameters carry, each one text: the machine, the network shown to the
// user, the vendor identifier, the system version, the device identifier, the screen in pixels, a fresh
// process id, the brand and the maker's user id.

#include <string>

class TTDataReportCommon {
  public:
    // The machine member of the system identification ("iPhone7,2" on a phone).
    static std::string getMachineName();
    // "wifi", "2g", "3g", "4g", or "" without a network.
    static std::string getNetWorkStates();
    // The vendor identifier as UUID text (no hardware address).
    static std::string getMacAddress();
    static std::string getSystemVersionNumber();
    static std::string getUniqueIdentification();
    // The main screen's width and height in pixels, "750_1334" for 375 x 667 points at scale 2.
    static std::string getScreenResolution();
    // A new random UUID text on every call.
    static std::string getPlaProcessUUID();
    static std::string getTerminalBrand() { return "apple"; }
    static std::string getOrvuUserId() { return ""; }
};
