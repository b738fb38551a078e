/*
 * Holds the permission state in one process-wide atomic, so threads may read and set it without a
 * lock; setting it notifies nobody.
 */
#include "platform/photos/PHPhotoLibrary.h"

#include <atomic>

namespace {

std::atomic<PHAuthorizationStatus> libraryStatus{PHAuthorizationStatus::NotDetermined};

}  // namespace

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus() {
    return libraryStatus.load();
}

void PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatus status) {
    libraryStatus.store(status);
}
