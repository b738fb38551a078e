#pragma once
// The synchronous exchange: sends a request and blocks the calling thread until the reply or the failure,
// for work that already runs on a background thread (command operations). It never touches the main run
// loop, so it may also be called there without deadlock.

#include <memory>
#include <optional>
#include <string>

#include "platform/net/URLRequest.h"

class Error;
class HTTPURLResponse;

class URLConnection {
  public:
    // The body of any reply that arrived (whatever its status), or nothing on failure with `error` set.
    // A request without its own time-out waits at most 60 seconds without data; its overall time-out, when
    // set, bounds the whole exchange.
    static std::optional<std::string> sendSynchronousRequest(const URLRequest& request,
                                                             std::shared_ptr<HTTPURLResponse>* response,
                                                             std::shared_ptr<Error>* error);
};
