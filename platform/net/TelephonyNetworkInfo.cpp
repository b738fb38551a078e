/*
 * Keeps the technology name in one process-wide string behind a mutex; the getter returns a copy
 * made under the lock, so a later change cannot alter a caller's string.
 */
#include "platform/net/TelephonyNetworkInfo.h"

#include <mutex>

namespace {

std::mutex& radioMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& radio() {
    static std::string technology = CTRadioAccessTechnologyLTE;
    return technology;
}

}  // namespace

std::string TelephonyNetworkInfo::currentRadioAccessTechnology() const {
    std::lock_guard<std::mutex> lock(radioMutex());
    return radio();
}

void TelephonyNetworkInfo::setCurrentRadioAccessTechnology(const std::string& technology) {
    std::lock_guard<std::mutex> lock(radioMutex());
    radio() = technology;
}
