#pragma once
// The settings of a download manager in manual mode for tests that hold one in this process: its state and
// items under a home of the test's, and a queue that starts nothing, so nothing is fetched.

#include <filesystem>

#include "engine/transport/Enviroment.h"

namespace download_testing {

inline void manualQueueUnder(core::tarnel::Enviroment& enviroment, const std::filesystem::path& root) {
    enviroment.dataDirectory = (root / "data").string();
    enviroment.dataHome = (root / "home").string();
    enviroment.autoDownload = false;
    std::filesystem::create_directories(enviroment.dataDirectory);
    std::filesystem::create_directories(enviroment.dataHome);
}

}  // namespace download_testing
