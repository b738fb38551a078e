#pragma once
// Groups the layer animations added between begin and commit (view animations included): the completion
// block set inside runs once all of them have stopped on the run-loop clock, finished or removed, or at
// commit when none was added. Transactions nest; an outer one also waits for the inner ones' animations.
// Used on the main thread.

#include <functional>

class CATransaction {
  public:
    static void begin();
    static void commit();
    // For the innermost open transaction; ignored when none is open.
    static void setCompletionBlock(std::function<void()> completion);

  private:
    friend class CALayer;
    // An animation added now: the returned call, made when it stops, lets the open transactions go on.
    // Empty when no transaction is open.
    static std::function<void()> enlist();
};
