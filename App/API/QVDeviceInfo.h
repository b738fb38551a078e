#pragma once
// The device descriptions that requests and statistics carry to the product's servers: the marketing name
// of the device model ("xh"), the screen size text and the generation of the mobile network ("nt").
// UIDevice's modelName and statResolution and GlobalSingleton's mobileStatus answer through these.

#include <functional>
#include <optional>
#include <string>

class QVDeviceInfo {
  public:
    // The name from the device model table, or the machine identifier itself when the table lacks it.
    static std::string modelNameForMachine(const std::string& machine);
    // The model name of this machine (its uname machine field).
    static std::string modelName();

    // "%d_%d" of a screen's height and width in points, fractions dropped.
    static std::string statResolution(double height, double width);
    // The same of the main screen's bounds at the time of the call (they follow the interface orientation).
    static std::string statResolution();

    // "2G", "3G" or "4G" for a radio access technology; none counts as GPRS, an unknown one as "2G".
    static std::string mobileStatusForRadioTechnology(const std::optional<std::string>& technology);
    // The generation of the current mobile network.
    static std::string mobileStatus();

    // What the common parameters say about the device.
    struct Facts {
        std::string systemName;
        std::string systemVersion;
        // The device identifier ("auid", "lc"); none when the device has none.
        std::optional<std::string> deviceIdentifier;
        // The main screen's bounds in points, in the current orientation.
        double screenWidth = 0;
        double screenHeight = 0;
    };
    enum class Reachability { None = 0, WiFi = 1, Cellular = 2 };

    // Where the facts come from. Unset sources read the platform's device facts, main screen, reachability
    // helper and telephony information.
    struct Sources {
        std::function<Facts()> facts;
        std::function<Reachability()> reachability;
        std::function<std::optional<std::string>()> radioAccessTechnology;
    };
    static void setSources(Sources sources);

    static Facts currentFacts();
    static Reachability reachabilityStatus();
};
