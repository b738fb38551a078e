#pragma once
// Keeps tests, scripts and benchmarks on this machine: while the environment names PALVUE_LOOPBACK_ONLY,
// the engine's lookups and connects refuse every name and address outside loopback (and outside the
// range of namespaces the switch may name), each refusal
// written to standard error as a line starting "loopback guard: refused", which test runs fail on.

#include <string>

namespace core::common {

class LoopbackGuard {
  public:
    // Whether the switch is set (to anything but empty or "0").
    static bool enabled();
    // Whether a name or address literal (no port) stays on loopback: "localhost", 127.0.0.0/8, ::1.
    static bool isLoopback(const std::string& host);
    // Whether `host` is an address literal in the IPv4 range the switch names ("198.18.0.0/16"): the
    // network of namespaces a run made itself, from which nothing can leave; multicast stays on their
    // segment.
    static bool inNamespaceRange(const std::string& host);
    // True when `host` may be looked up or connected to; otherwise logs the refusal with `who` (the
    // component asking) and returns false.
    static bool allow(const std::string& host, const char* who);
};

}  // namespace core::common
