#pragma once
// One active IPv4 interface address of the device with its hardware address and traffic counters, as
// the main service logs them and the state replies report them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/front/common/SocketAddress.h"

namespace core::common {

struct NetworkInterface {
    bool enabled = false;
    int32_t index = 0;
    int32_t family = 0;  // family of the interface's link-level address record
    int32_t operationStatus = 0;
    std::string name;
    std::string displayName;
    std::string description;
    std::string physicalAddress;  // "%02X-%02X-%02X-%02X-%02X-%02X"; empty when the system gives none
    std::vector<SocketAddress> address;
    std::vector<SocketAddress> netmask;
    std::vector<SocketAddress> gateway;
    std::vector<SocketAddress> dnsAddress;
    std::array<uint8_t, 6> hardwareAddress{};
    bool operational = false;  // statistics were found
    int64_t physicalSpeed = 0;
    int64_t sentPackets = 0;
    int64_t sentErrors = 0;
    int64_t sentDiscards = 0;
    int64_t sentBytes = 0;
    int64_t recvPackets = 0;
    int64_t recvErrors = 0;
    int64_t recvDiscards = 0;
    int64_t recvBytes = 0;
};

}  // namespace core::common
