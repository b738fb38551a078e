#pragma once
// The addresses under which the engine's local HTTP server is asked to play, stop, pause, resume,
// report the state or the errors of a source address, and the two text helpers of the wrapper layer.

#include <cstdint>
#include <string>

// Percent-escapes every byte of the UTF-8 text outside ASCII letters, digits, "-_.~" and the bytes of
// `alsoPlain`.
std::string vrnEscapeUrl(const std::string& text, const char* alsoPlain = "");
// Standard base64 without line breaks; empty for the empty text.
std::string vrnBase64Text(const std::string& text);

class VrnUrl {
  public:
    VrnUrl(const std::string& url, int64_t port, const std::string& other);

    std::string createUrl(const std::string& path) const;
    std::string play() const { return createUrl("play"); }
    std::string stop() const { return createUrl("play/stop"); }
    std::string pause() const { return createUrl("play/pause"); }
    std::string resume() const { return createUrl("play/resume"); }
    std::string statePlay() const { return createUrl("state/play"); }
    std::string reportError() const { return createUrl("report/error"); }

    // Base64 of the device's system name, model and system version, for requests that carry them.
    static std::string getDeviceParams();
    // Base64 of the device's model, system version and network hardware address.
    static std::string getDeviceParams1();

    const std::string enc = "raw";
    const std::string escapedUrl;
    const int port;
    const std::string other;
};
