#pragma once
// The one rule of what stays on this machine, shared by the app's and the engine's guards: while the
// environment names PALVUE_LOOPBACK_ONLY, only loopback names and addresses (and the range of network
// namespaces the switch may name) may be looked up or connected to, and each refusal is written to
// standard error as a line starting "loopback guard: refused", which test runs fail on.

#include <string>

namespace loopback {

class LoopbackRule {
  public:
    // Whether the switch is set (to anything but empty or "0").
    static bool enabled();
    // Whether a name or address literal (no port) stays on loopback: "localhost", 127.0.0.0/8, ::1.
    static bool isLoopback(const std::string& host);
    // Whether `host` is an address literal in an IPv4 range the switch names ("198.18.0.0/16", several
    // apart by commas): the network of namespaces a run made itself, from which nothing can leave, and
    // the multicast group searched on their segment ("239.255.255.250/32") when it is named.
    static bool inNamespaceRange(const std::string& host);
    // True when `host` may be looked up or connected to; otherwise writes the refusal with `who` (the
    // component asking) to standard error and returns false.
    static bool allow(const std::string& host, const char* who);
};

}  // namespace loopback
