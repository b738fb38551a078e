#pragma once
// How the stack's log lines reach its owner: the owner implements `simple_sink`, installs it before it
// creates the stack and removes it after the stack is gone. One sink at a time per process.

#include <cstddef>

namespace rtmfplib {

class simple_sink {
  public:
    // level: 1 INFO, 2 WARNING, 3 ERROR, 4 FATAL; text is "[file : lLINE] message", not terminated.
    virtual void log(int level, const char* text, size_t length) = 0;
    virtual ~simple_sink() = default;
};

void install_log_sink(simple_sink* owner);
void remove_log_sink(simple_sink* owner);

}  // namespace rtmfplib
