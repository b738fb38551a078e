/*
 * Keeps one process-wide permission state per media type behind a single lock; a type nobody has
 * set reads as not determined.
 */
#include "platform/avfoundation/AVCaptureDevice.h"

#include <map>
#include <mutex>

namespace {

std::mutex statusLock;

std::map<std::string, AVAuthorizationStatus>& statuses() {
    // Allocated once and never freed, so the map outlives static destruction; callers hold
    // statusLock while using it.
    static auto* byType = new std::map<std::string, AVAuthorizationStatus>();
    return *byType;
}

}  // namespace

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const std::string& mediaType) {
    std::lock_guard<std::mutex> lock(statusLock);
    auto found = statuses().find(mediaType);
    return found == statuses().end() ? AVAuthorizationStatus::NotDetermined : found->second;
}

void AVCaptureDevice::setAuthorizationStatus(const std::string& mediaType, AVAuthorizationStatus status) {
    std::lock_guard<std::mutex> lock(statusLock);
    statuses()[mediaType] = status;
}
