#pragma once
// The engine's version as the flat interface, the state reports and the start log give it.

namespace core::entrance {

inline constexpr int kEngineVersionNumber = 1022;
inline constexpr const char* kEngineVersionText = "1.0.22";
inline constexpr const char* kEngineBuildTime = "Mar 31 2016 11:17:31";

}  // namespace core::entrance
