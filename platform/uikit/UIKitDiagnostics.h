#pragma once
// Where the UI stand-in reports misuse that the phone would answer with an exception (a table update whose
// row counts do not add up, a dequeue for an unregistered identifier): the report goes to a settable
// handler (standard error by default) and the caller refuses the operation instead of crashing.

#include <functional>
#include <string>

class UIKitDiagnostics {
  public:
    using Handler = std::function<void(const std::string& message)>;

    static void report(const std::string& message);
    // An empty handler restores the default (standard error). Returns the previous handler.
    static Handler setHandler(Handler handler);
};
