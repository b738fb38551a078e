#pragma once
// What the play helpers share with engine statistics: the protected address last handed to the engine
// (`vrnCurrentUrl`), the watch flag (1 while a playback is watched, 0 after a stop) and the play check
// run a while after a playback starts. The statistics reporting supplies the check itself.

#include <functional>
#include <string>

class QVEngineStatistics {
  public:
    static constexpr double kPlayCheckDelay = 60;

    static QVEngineStatistics& shared();

    std::string vrnCurrentUrl;
    int watchFlag = 0;
    // Run on the main queue kPlayCheckDelay seconds after schedulePlayCheck.
    std::function<void()> playCheck;

    void schedulePlayCheck();
};
