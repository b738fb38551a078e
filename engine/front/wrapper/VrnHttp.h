#pragma once
// The wrapper layer's synchronous GET to the engine's local port. On the main run loop the wait is cut
// to a moment, so the loop never stalls behind an engine that does not answer.

#include <memory>
#include <optional>
#include <string>

class Error;

struct VrnReply {
    std::optional<std::string> body;
    int status = 0;
    std::shared_ptr<Error> error;
};

inline constexpr double kVrnMainLoopTimeout = 2.0;

// The wait a request asking for `seconds` gets on the calling thread.
double vrnRequestWait(double seconds);
VrnReply vrnGet(const std::string& address, double seconds);
