#include "engine/front/common/NetworkHelper.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/front/common/Log.h"
#include "engine/front/common/ProcFile.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Text.h"

namespace core::common {

namespace {

struct LinkRecord {
    int family = 0;
    std::array<uint8_t, 6> address{};
};

// The link-level (AF_PACKET) record of every interface that has one, by name.
std::map<std::string, LinkRecord> linkRecords() {
    std::map<std::string, LinkRecord> records;
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return records;
    }
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen != 6) {
            continue;
        }
        LinkRecord record;
        record.family = link->sll_family;
        std::memcpy(record.address.data(), link->sll_addr, 6);
        records.emplace(entry->ifa_name, record);
    }
    ::freeifaddrs(list);
    return records;
}

// An interface name is a single path component under /sys/class/net.
bool isPlainName(const std::string& name) {
    return !name.empty() && name.size() < IFNAMSIZ && name != "." && name != ".." &&
           name.find('/') == std::string::npos;
}

bool readCounter(const std::string& dir, const char* name, int64_t& value) {
    std::string text;
    if (!readProcFile(dir + name, text)) {
        return false;
    }
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

bool NetworkHelper::getInterfaces(std::vector<NetworkInterface>& interfaces) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        int error = errno;
        Log::error("core::common::NetworkHelper(%d)::Create socket failed (%u:%s)", __LINE__,
                   static_cast<unsigned>(error), getErrorString(error).c_str());
        return false;
    }
    char buffer[4096] = {};
    struct ifconf config;
    config.ifc_len = sizeof(buffer);
    config.ifc_buf = buffer;
    if (::ioctl(fd, SIOCGIFCONF, &config) != 0) {
        int error = errno;
        Log::error("core::common::NetworkHelper(%d)::ioctl SIOCGIFCONF failed (%u:%s)", __LINE__,
                   static_cast<unsigned>(error), getErrorString(error).c_str());
        ::close(fd);
        return false;
    }
    const auto links = linkRecords();
    const size_t count = static_cast<size_t>(config.ifc_len) / sizeof(struct ifreq);
    for (size_t i = 0; i < count; ++i) {
        const struct ifreq& entry = config.ifc_req[i];
        if (entry.ifr_addr.sa_family != AF_INET) {
            continue;
        }
        struct ifreq flags;
        std::memset(&flags, 0, sizeof(flags));
        std::memcpy(flags.ifr_name, entry.ifr_name, IFNAMSIZ);
        if (::ioctl(fd, SIOCGIFFLAGS, &flags) != 0 || (flags.ifr_flags & IFF_UP) == 0) {
            continue;
        }
        NetworkInterface record;
        record.name = std::string(entry.ifr_name, ::strnlen(entry.ifr_name, IFNAMSIZ));
        record.displayName = record.name;
        record.enabled = true;
        record.index = static_cast<int32_t>(::if_nametoindex(record.name.c_str()));
        sockaddr_in address;
        std::memcpy(&address, &entry.ifr_addr, sizeof(address));
        record.address.emplace_back(address);
        auto link = links.find(record.name);
        if (link != links.end()) {
            const auto& hw = link->second.address;
            record.family = link->second.family;
            record.hardwareAddress = hw;
            record.physicalAddress =
                format("%02X-%02X-%02X-%02X-%02X-%02X", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);
        }
        interfaces.push_back(std::move(record));
    }
    ::close(fd);
    return true;
}

bool NetworkHelper::updateStatistics(NetworkInterface& interface) {
    // An interface the system keeps no statistics for is not an error: the record just stays as it was.
    if (!isPlainName(interface.name)) {
        return true;
    }
    const std::string dir = "/sys/class/net/" + interface.name + "/statistics/";
    int64_t values[8];
    static const char* const kNames[8] = {"tx_packets", "tx_errors", "tx_dropped", "tx_bytes",
                                          "rx_packets", "rx_errors", "rx_dropped", "rx_bytes"};
    for (int i = 0; i < 8; ++i) {
        if (!readCounter(dir, kNames[i], values[i])) {
            return true;
        }
    }
    interface.operational = true;
    interface.sentPackets = values[0];
    interface.sentErrors = values[1];
    interface.sentDiscards = values[2];
    interface.sentBytes = values[3];
    interface.recvPackets = values[4];
    interface.recvErrors = values[5];
    interface.recvDiscards = values[6];
    interface.recvBytes = values[7];
    return true;
}

}  // namespace core::common
