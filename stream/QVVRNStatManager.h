#pragma once
// The one owner of the engine stream being played: the protected address last handed to the engine and the
// engine statistics manager that, while observing, asks the engine every 60 s of the main loop for its
// error report on that address and posts the failures listed there to the product service. One chain of
// checks at most: starting again while observing does not add a second. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Timer;
class QVVRNGetErrorReportRequest;
class QVCDNErrorStatRequest;

class QVVRNStatManager {
  public:
    static constexpr double kCheckInterval = 60;

    static QVVRNStatManager& shared();
    bool observeOn = false;
    // Checks made while observing with an address to check.
    int checks = 0;

    void startObserve();
    void stopObserve();
    // Runs one check now and, while observing, schedules the next.
    void checkCDNErrorReport();
    // Asks `address` for the engine's error report and posts what it lists, scheduling nothing.
    void sendErrorLogRequest(const std::string& address);
    // Posts the failures (the engine's error entries); an empty list leaves the previous post alone.
    void sendCDNErrorStat(const std::vector<nlohmann::json>& errors);
    void reset();

    // The report fetch in flight or last sent, and the post in flight or last sent.
    std::shared_ptr<QVVRNGetErrorReportRequest> errorRequst;
    std::shared_ptr<QVCDNErrorStatRequest> cdnStatRequest;

  private:
    void schedule();
    std::shared_ptr<Timer> timer_;
    // A check is scheduled and has not run yet.
    bool pending_ = false;
};

// The protected remote address last handed to the engine ("" before any); read when the engine play is
// stopped and when its error report is asked for.
std::string& vrnCurrentUrl();
