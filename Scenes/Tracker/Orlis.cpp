#include "Scenes/Tracker/Orlis.h"

namespace {
int gOrlisInstancesMade = 0;
}

Orlis::Orlis() {
    ++gOrlisInstancesMade;
}

Orlis& Orlis::sharedOrlis() {
    static Orlis tracker;
    return tracker;
}

int Orlis::instancesMade() {
    return gOrlisInstancesMade;
}
