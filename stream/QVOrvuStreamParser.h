#pragma once
// Helpers of the engine road of the maker's platform addresses that screens share: start the engine,
// protect an address, map it to the engine's local play address, stop the current playback, reactivate
// the engine and give its error-report address. They work on the process-wide engine wrapper and call
// their completions before they return.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"

class Error;

using QVOrvuURLCompletion = std::function<void(std::optional<URL> url, std::shared_ptr<Error> error)>;

// The log text for an address that cannot be played: "play ", the address ("(null)" when there is none)
// and " failured".
std::string playFailedMessage(const std::optional<URL>& url);

void startParserService();
void getTesmarWithUrl(const std::optional<URL>& url, const QVOrvuURLCompletion& completeHandler);
void testVrnServerWithUrl(const std::optional<URL>& url, const QVOrvuURLCompletion& completeHandler);
void stopOrvuVRN();
std::optional<std::string> getErrorReport();

class QVOrvuStreamParser {
  public:
    static void startParserService() { ::startParserService(); }
    static void getTesmarWithUrl(const std::optional<URL>& url, const QVOrvuURLCompletion& completeHandler) {
        ::getTesmarWithUrl(url, completeHandler);
    }
    static void testVrnServerWithUrl(const std::optional<URL>& url,
                                     const QVOrvuURLCompletion& completeHandler) {
        ::testVrnServerWithUrl(url, completeHandler);
    }
    static void stopOrvuVRN() { ::stopOrvuVRN(); }
    static void activateVRN();
    static std::optional<std::string> getErrorReport() { return ::getErrorReport(); }
};
