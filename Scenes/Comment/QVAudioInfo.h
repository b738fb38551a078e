#pragma once
// One finished recording: its AMR file (a "file://" URL text) and its length in seconds.

#include <string>

struct QVAudioInfo {
    std::string filePath;
    double duration = 0;
};
