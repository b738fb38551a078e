#pragma once
// Keeps tests, scripts and benchmarks on this machine: while the environment names PALVUE_LOOPBACK_ONLY,
// the app's lookups and connects refuse every name and address outside loopback (by the rule the engine
// follows too, loopback/LoopbackRule.h), each refusal written to standard error as a line starting
// "loopback guard: refused", which test runs fail on.

#include <string>

typedef void CURL;

class LoopbackGuard {
  public:
    // Whether the switch is set (to anything but empty or "0").
    static bool enabled();
    // Whether a name or address literal (no port) stays on loopback: "localhost", 127.0.0.0/8, ::1.
    static bool isLoopback(const std::string& host);
    // True when `host` may be looked up or connected to; otherwise logs the refusal with `who` (the
    // component asking) and returns false.
    static bool allow(const std::string& host, const char* who);
    // Under the switch, has a transfer refuse outside names before their lookup (redirects too) and
    // outside addresses before their connect.
    static void watch(CURL* easy);
};
