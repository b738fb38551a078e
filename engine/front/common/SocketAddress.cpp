#include "engine/front/common/SocketAddress.h"

#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "engine/front/common/Text.h"

namespace core::common {

SocketAddress::SocketAddress() {
    assign("0.0.0.0", 0);
}

SocketAddress::SocketAddress(const std::string& hostAndPort) {
    std::vector<std::string> parts;
    splitChar(hostAndPort, parts, ':', 2);
    std::string host = parts.empty() ? "0.0.0.0" : parts[0];
    uint16_t port = parts.size() > 1 ? static_cast<uint16_t>(toInt(parts[1], 0)) : 0;
    assign(host, port);
}

SocketAddress::SocketAddress(const std::string& ip, uint16_t port) {
    assign(ip, port);
}

SocketAddress::SocketAddress(const sockaddr_in& address) : address_(address) {
    address_.sin_family = AF_INET;
}

void SocketAddress::assign(const std::string& ip, uint16_t port) {
    std::memset(&address_, 0, sizeof(address_));
    address_.sin_family = AF_INET;
    address_.sin_port = htons(port);
    // inet_addr gives INADDR_NONE for anything that is not a dotted address, names included.
    address_.sin_addr.s_addr = ::inet_addr(ip.c_str());
}

std::string SocketAddress::getIp() const {
    return ipToString(getAddress());
}

SocketAddress SocketAddress::loopback() {
    return SocketAddress("127.0.0.1", 0);
}

}  // namespace core::common
