#pragma once
// Text and network utilities: the user-name character check and the device's Wi-Fi IPv4 address.

#include <string>

class UtilOC {
  public:
    // Letters, digits, "_" and CJK ideographs U+4E00 to U+9FA6, or exactly one of "➋" to "➒", or empty.
    static bool isChineseCharacterAndLettersAndNumbersAndUnderScore(const std::string& text);
    // True when the whole text is one of the eight characters U+278B to U+2792.
    static bool isSpecailChar(const std::string& text);
    // The last IPv4 address of the interface "en0", or "error".
    static std::string getIpAddress();
    static std::string getIpAddress(const std::string& interfaceName);
};
