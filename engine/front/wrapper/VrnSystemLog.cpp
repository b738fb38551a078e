#include "engine/front/wrapper/VrnSystemLog.h"

#include <cstdio>

void vrnSystemLog(const std::string& text) {
    std::fprintf(stderr, "VRN: %s\n", text.c_str());
}
