/*
 * Checks a transfer's targets at two points by hooking into libcurl: the host name before its
 * lookup, and the numeric address before a socket is opened. The second check sees what a name
 * resolved to, which the first cannot know. Both ask allow(), which leaves the decision to
 * LoopbackRule.
 */
#include "platform/net/LoopbackGuard.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/socket.h>

#include "loopback/LoopbackRule.h"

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
    // Both frees accept null, so they also serve when parsing failed.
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
    // Refusing with CURL_SOCKET_BAD makes the connection attempt fail. Unix sockets have no
    // network address to check.
    if (address->family != AF_UNIX && !LoopbackGuard::allow(text, "http connect"))
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

}  // namespace

bool LoopbackGuard::enabled() {
    return loopback::LoopbackRule::enabled();
}

bool LoopbackGuard::isLoopback(const std::string& host) {
    return loopback::LoopbackRule::isLoopback(host);
}

bool LoopbackGuard::allow(const std::string& host, const char* who) {
    return loopback::LoopbackRule::allow(host, who);
}

void LoopbackGuard::watch(CURL* easy) {
    // With the rule off, no hooks are set and libcurl opens its sockets itself.
    if (!enabled())
        return;
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &onResolverStart);
    // The handle is its own callback data, because onResolverStart needs it to ask for the current
    // address.
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, easy);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &onOpenSocket);
}
