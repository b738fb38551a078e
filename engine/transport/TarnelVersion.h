#pragma once
// The transport toolkit's version, written into User-Agent and Server headers and the module version.

namespace core::tarnel {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionPatch = 22;

}  // namespace core::tarnel
