#pragma once
// The form in which the stack keeps an IPv4 or IPv6 address and port (32 bytes wherever a record carries it).

#include <cstdint>
#include <cstring>
#include <string>

namespace rtmfplib {

struct stack_address {
    uint32_t origin = 0;       // address origin bits of an RFC 7016 address field; 0 when taken from a socket
    uint8_t address[16] = {};  // IPv6 bytes; IPv4 as a host-order 32-bit value in the first 4 bytes
    uint16_t port = 0;         // host order
    uint8_t ipv6 = 0;
    uint8_t reserved[9] = {};

    static stack_address ipv4(uint32_t hostOrderAddress, uint16_t port) {
        stack_address a;
        std::memcpy(a.address, &hostOrderAddress, 4);
        a.port = port;
        return a;
    }
    uint32_t ipv4_value() const {
        uint32_t v;
        std::memcpy(&v, address, 4);
        return v;
    }
    // Same endpoint: family, port and the address bytes of that family (the origin is not compared).
    bool same_endpoint(const stack_address& o) const {
        return ipv6 == o.ipv6 && port == o.port && std::memcmp(address, o.address, ipv6 ? 16 : 4) == 0;
    }
};
static_assert(sizeof(stack_address) == 32);

namespace impl {
// "a.b.c.d:port" or "[v6]:port".
std::string stack_address_string(const stack_address& a);
}  // namespace impl

}  // namespace rtmfplib
