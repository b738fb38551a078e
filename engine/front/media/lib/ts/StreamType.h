#pragma once
// MPEG-TS stream types of the codec names a real-time channel reports.

#include <string>

namespace core::media::lib::ts {

// "avc1" 27, "mp4a" 15, "hevc" 36 (case-sensitive); anything else 0.
int streamTypeOf(const std::string& codecName);

}  // namespace core::media::lib::ts
