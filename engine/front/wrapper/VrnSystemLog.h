#pragma once
// The wrapper layer's diagnostics: lines on the platform's system log (standard error here), each
// beginning "VRN: ".

#include <string>

void vrnSystemLog(const std::string& text);
