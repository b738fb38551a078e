#pragma once
// The one owner of the engine stream being played: the protected address last handed to the engine and the
// engine statistics manager that watches its failures with a check every 60 s of the main loop while
// observing. Every screen and helper that plays through the engine, stops it or asks for its error report
// reads and writes these, so they all see the same stream. Main thread only.

#include <memory>
#include <string>

class Timer;

class QVVRNStatManager {
  public:
    static constexpr double kCheckInterval = 60;

    static QVVRNStatManager& shared();
    bool observeOn = false;
    // Checks made while observing with an address to check.
    int checks = 0;
    void startObserve();
    void stopObserve();
    void reset();

  private:
    void schedule();
    std::shared_ptr<Timer> timer_;
};

// The protected remote address last handed to the engine ("" before any); read when the engine play is
// stopped and when its error report is asked for.
std::string& vrnCurrentUrl();
