#pragma once
// The hosts of the product's services, read from the "hosts" section of the configuration resource. A
// host is a prefix (scheme and host name) to which callers append an endpoint path directly.

#include <cstdint>
#include <string>

struct TovikHosts {
    std::string search;
    std::string back;
    std::string recommand;
    std::string feedback;
    std::string user;
    std::string audio;
    std::string audioSocketHost;
    std::uint16_t audioSocketPort = 0;
    std::string play;
    std::string share;
    std::string stat;
    std::string securityPlay;
};
