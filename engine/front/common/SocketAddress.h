#pragma once
// An IPv4 socket address value (16 bytes, handed to socket calls as it is), built from "ip:port" texts
// without any name lookup.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace core::common {

class SocketAddress {
  public:
    // 0.0.0.0, port 0.
    SocketAddress();
    // "host:port"; the host must be a dotted IPv4 text (anything else gives 255.255.255.255), the port
    // a decimal number (0 when absent); an empty text gives 0.0.0.0, port 0.
    explicit SocketAddress(const std::string& hostAndPort);
    SocketAddress(const std::string& ip, uint16_t port);
    explicit SocketAddress(const sockaddr_in& address);

    const struct sockaddr* sockaddr() const { return reinterpret_cast<const struct sockaddr*>(&address_); }
    socklen_t size() const { return sizeof(address_); }

    std::string getIp() const;
    uint16_t getPort() const { return ntohs(address_.sin_port); }
    void setPort(uint16_t port) { address_.sin_port = htons(port); }
    // The address in host order.
    uint32_t getAddress() const { return ntohl(address_.sin_addr.s_addr); }

    // 255.255.255.255: no valid address.
    bool isNone() const { return address_.sin_addr.s_addr == INADDR_NONE; }
    bool isAny() const { return address_.sin_addr.s_addr == htonl(INADDR_ANY); }
    // Exactly 127.0.0.1; no other 127.x address counts.
    bool isLoopback() const { return address_.sin_addr.s_addr == htonl(INADDR_LOOPBACK); }

    // 127.0.0.1, port 0.
    static SocketAddress loopback();

    bool operator==(const SocketAddress& other) const {
        return address_.sin_addr.s_addr == other.address_.sin_addr.s_addr &&
               address_.sin_port == other.address_.sin_port;
    }

  private:
    void assign(const std::string& ip, uint16_t port);

    sockaddr_in address_;
};

}  // namespace core::common
