/*
 * Decides whether a host may be contacted while the environment restricts traffic to loopback. A
 * request enters through allow, which passes it when the switch is off, the host is loopback or an
 * IPv4 range in the switch covers it, and otherwise logs and refuses. The environment is read
 * again on every check, and hosts are judged by their text alone, without a lookup.
 */
#include "loopback/LoopbackRule.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace loopback {

bool LoopbackRule::enabled() {
    const char* value = std::getenv("PALVUE_LOOPBACK_ONLY");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool LoopbackRule::isLoopback(const std::string& host) {
    std::string name = host;
    // inet_pton rejects brackets, so "[::1]" has to become "::1" first.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    static const std::string kSuffix = ".localhost";
    // The strict size comparison keeps a bare ".localhost" out, while "a.localhost" passes.
    if (name == "localhost" || name == "ip6-localhost" ||
        (name.size() > kSuffix.size() &&
         name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0))
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

bool LoopbackRule::inNamespaceRange(const std::string& host) {
    const char* value = std::getenv("PALVUE_LOOPBACK_ONLY");
    in_addr address{};
    if (value == nullptr || std::strchr(value, '/') == nullptr ||
        inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    const uint32_t host32 = ntohl(address.s_addr);
    // Each range is named on its own, multicast too (a gateway search reaches the namespaces' segment
    // alone only when its group is the one named): an address outside every range is refused.
    const std::string ranges(value);
    for (size_t at = 0; at <= ranges.size();) {
        size_t comma = ranges.find(',', at);
        if (comma == std::string::npos)
            comma = ranges.size();
        const std::string range = ranges.substr(at, comma - at);
        at = comma + 1;
        const size_t slash = range.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string network = range.substr(0, slash);
        const char* bitsText = range.c_str() + slash + 1;
        char* end = nullptr;
        const long bits = std::strtol(bitsText, &end, 10);
        in_addr base{};
        if (end == bitsText || *end != '\0' || bits < 8 || bits > 32 ||
            inet_pton(AF_INET, network.c_str(), &base) != 1)
            continue;
        // For /16 the shift gives 0x0000FFFF, inverted to 0xFFFF0000. At 32 the shift would be as
        // wide as the type, which is undefined, hence the separate case.
        const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> bits);
        if ((host32 & mask) == (ntohl(base.s_addr) & mask))
            return true;
    }
    return false;
}

bool LoopbackRule::allow(const std::string& host, const char* who) {
    if (!enabled() || isLoopback(host) || inNamespaceRange(host))
        return true;
    std::fprintf(stderr, "loopback guard: refused %s (%s)\n", host.c_str(), who);
    return false;
}

}  // namespace loopback
