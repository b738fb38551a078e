#include "platform/net/LoopbackGuard.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Called before each lookup of the transfer, redirects included, while the effective address is the one
// about to be looked up; a refusal ends the transfer as a failed lookup.
int onResolverStart(void*, void*, void* easy) {
    char* effective = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_EFFECTIVE_URL, &effective);
    if (effective == nullptr)
        return 0;
    CURLU* parsed = curl_url();
    char* host = nullptr;
    bool allowed = true;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, effective, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        allowed = LoopbackGuard::allow(host, "http lookup");
    }
    curl_free(host);
    curl_url_cleanup(parsed);
    return allowed ? 0 : 1;
}

curl_socket_t onOpenSocket(void*, curlsocktype, curl_sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr, text,
                  sizeof text);
    } else if (address->family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr, text,
                  sizeof text);
    }
    if (address->family != AF_UNIX && !LoopbackGuard::allow(text, "http connect"))
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

}  // namespace

bool LoopbackGuard::enabled() {
    const char* value = std::getenv("PALVUE_LOOPBACK_ONLY");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

bool LoopbackGuard::isLoopback(const std::string& host) {
    std::string name = host;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    static const std::string kSuffix = ".localhost";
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

bool LoopbackGuard::allow(const std::string& host, const char* who) {
    if (!enabled() || isLoopback(host))
        return true;
    std::fprintf(stderr, "loopback guard: refused %s (%s)\n", host.c_str(), who);
    return false;
}

void LoopbackGuard::watch(CURL* easy) {
    if (!enabled())
        return;
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &onResolverStart);
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, easy);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &onOpenSocket);
}
