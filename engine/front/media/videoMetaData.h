#pragma once
// What a real-time channel knows about its video stream from the stream's meta data message.

#include <string>

namespace core::media {

class videoMetaData {
  public:
    virtual ~videoMetaData() = default;

    std::string codecName;  // such as "avc1"
    bool present = false;
    bool isAvc = false;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int dataRate = 0;

    virtual void clear();
};

}  // namespace core::media
