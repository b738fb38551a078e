#pragma once
// One exchange handed to the HTTP transport: what to send, where the body goes, and what came back. The
// transport's worker thread owns the result fields until it calls `onFinish`; after that they are fixed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

class Error;

struct HTTPTransfer {
    URLRequest request;
    // Seconds without progress after which the exchange fails with the time-out error.
    double timeout = 60;

    // When set, a 200 or 206 body goes to this file instead of `body`; the file is left alone otherwise.
    std::optional<std::string> filePath;
    // With a file: ask for the bytes from this offset on and append them after the file's first
    // `resumeOffset` bytes (a server that ignores the range has the file rewritten from the start).
    std::uint64_t resumeOffset = 0;

    std::string body;
    std::shared_ptr<HTTPURLResponse> response;
    std::shared_ptr<Error> error;
    // Body bytes received in this exchange.
    std::uint64_t bytesReceived = 0;

    // Called on the worker thread once, when the exchange ends other than by cancel.
    std::function<void()> onFinish;
    // Called on the worker thread as body bytes arrive: (new bytes, bytes so far, expected total or -1).
    std::function<void(std::uint64_t, std::uint64_t, std::int64_t)> onProgress;
};
