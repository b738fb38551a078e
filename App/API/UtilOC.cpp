#include "App/API/UtilOC.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "App/API/LevelledLogger.h"

namespace {

// UTF-16 code units of UTF-8 text; none for malformed text.
bool utf16Units(const std::string& text, std::vector<std::uint16_t>& units) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp;
        std::size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c >> 5) == 0x6) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c >> 4) == 0xE) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c >> 3) == 0x1E) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (text.size() - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) {
                return false;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp));
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

bool UtilOC::isSpecailChar(const std::string& text) {
    static const char* const kSpecial[] = {"➋", "➌", "➍", "➎", "➏", "➐", "➑", "➒"};
    for (const char* special : kSpecial) {
        QV_LOG_INFO("temStr == " + text + " mstr = " + special);
        if (text == special) {
            return true;
        }
    }
    return false;
}

bool UtilOC::isChineseCharacterAndLettersAndNumbersAndUnderScore(const std::string& text) {
    if (isSpecailChar(text) || text.empty()) {
        return true;
    }
    std::vector<std::uint16_t> units;
    if (!utf16Units(text, units)) {
        return false;
    }
    for (auto unit : units) {
        bool ascii = unit < 0x80 && ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
                                     (unit >= '0' && unit <= '9') || unit == '_');
        bool ideograph = unit >= 0x4E00 && unit <= 0x9FA6;
        if (!ascii && !ideograph) {
            return false;
        }
    }
    return true;
}

std::string UtilOC::getIpAddress() {
    return getIpAddress("en0");
}

std::string UtilOC::getIpAddress(const std::string& interfaceName) {
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return "error";
    }
    std::string address = "error";
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || interfaceName != entry->ifa_name) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        auto* in = reinterpret_cast<struct sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            address = text;
        }
    }
    ::freeifaddrs(list);
    return address;
}
