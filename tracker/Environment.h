#pragma once
// The device environment collected once at the tracker's start: boot time and start id, model, OS, the
// network type and one SIM card carrying the device identifier. The environment message copies from it.

#include <cstdint>
#include <string>

#include "tracker/Version.h"

namespace orlis {

struct Environment {
    int64_t timestamp = 0;
    int64_t bootTime = 0;
    std::string startId;
    std::string model;
    int osType = 1;
    Version osVersion;
    int networkType = -1;
    std::string imei;
    bool isFirstStart = true;

    Environment();
    // Reads the boot time (a new start when it is more than 3 s past the stored one), sets the process's
    // start id and hardware type, the OS, the SIM card's identifier and the network type.
    void collect(const std::string& deviceId, int nwStatus);
    // "WIFI", "MOBILE" or "UNKNOWN".
    std::string networkTypeName() const;
};

// The device identifier: a stable, non-secret identifier of this installation, without hyphens.
std::string deviceIdentifier();

}  // namespace orlis
