/*
 * Keeps the device's status, prepared answer and position in one mutex-guarded record shared by
 * every manager, and delivers what a manager has to tell as blocks on the main queue. Asking for
 * permission settles the shared status under the lock and then queues the delegate call. Starting
 * queues a single report, which looks up the status, the delegate and the position only when it
 * runs. The blocks hold weak pointers, so a queued one neither keeps a manager alive nor calls a
 * delegate that is gone.
 */
#include "platform/foundation/CLLocationManager.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"

namespace {

struct LocationSettings {
    std::mutex mutex;
    // Starts out as authorized, so a request does nothing until the status has been set to not
    // determined.
    CLAuthorizationStatus status = kCLAuthorizationStatusAuthorizedWhenInUse;
    CLAuthorizationStatus answer = kCLAuthorizationStatusAuthorizedWhenInUse;
    std::optional<CLLocation> position;
};

// Made on first use and never deleted, so the record can still be used while other static objects
// are being destroyed. The environment is read only at that moment; a later change to the variable
// has no effect.
LocationSettings& locationSettings() {
    static LocationSettings* settings = [] {
        auto* made = new LocationSettings;
        if (const char* text = std::getenv("PALVUE_DEVICE_LOCATION"); text && *text) {
            CLLocation position;
            // Both numbers must be read: "12.5,7.25" sets a position, while "12.5" alone gives 1
            // and leaves the device without one.
            if (std::sscanf(text, "%lf,%lf", &position.latitude, &position.longitude) == 2) {
                made->position = position;
            }
        }
        return made;
    }();
    return *settings;
}

bool isAuthorized(CLAuthorizationStatus status) {
    return status == kCLAuthorizationStatusAuthorizedAlways ||
           status == kCLAuthorizationStatusAuthorizedWhenInUse;
}

}  // namespace

std::shared_ptr<CLLocationManager> CLLocationManager::create() {
    // The constructor is private, which rules out std::make_shared. The manager must be owned by a
    // shared_ptr because shared_from_this is used later.
    return std::shared_ptr<CLLocationManager>(new CLLocationManager());
}

CLAuthorizationStatus CLLocationManager::authorizationStatus() {
    auto& settings = locationSettings();
    std::lock_guard lock(settings.mutex);
    return settings.status;
}

void CLLocationManager::setAuthorizationStatus(CLAuthorizationStatus status) {
    auto& settings = locationSettings();
    std::lock_guard lock(settings.mutex);
    settings.status = status;
}

void CLLocationManager::setUserAnswer(CLAuthorizationStatus answer) {
    auto& settings = locationSettings();
    std::lock_guard lock(settings.mutex);
    settings.answer = answer;
}

void CLLocationManager::setDevicePosition(std::optional<CLLocation> position) {
    auto& settings = locationSettings();
    std::lock_guard lock(settings.mutex);
    settings.position = position;
}

std::optional<CLLocation> CLLocationManager::devicePosition() {
    auto& settings = locationSettings();
    std::lock_guard lock(settings.mutex);
    return settings.position;
}

void CLLocationManager::requestAlwaysAuthorization() {
    askUser();
}

void CLLocationManager::requestWhenInUseAuthorization() {
    askUser();
}

// Both kinds of request end here, so the prepared answer alone decides the resulting status.
void CLLocationManager::askUser() {
    CLAuthorizationStatus answer;
    {
        auto& settings = locationSettings();
        std::lock_guard lock(settings.mutex);
        if (settings.status != kCLAuthorizationStatusNotDetermined) {
            return;
        }
        settings.status = settings.answer;
        // Copied so that the queued block reports this answer even if the settings change before
        // it runs.
        answer = settings.answer;
    }
    std::weak_ptr<CLLocationManager> weak = shared_from_this();
    DispatchQueue::main().async([weak, answer] {
        auto self = weak.lock();
        auto delegate = self ? self->delegate.lock() : nullptr;
        if (delegate) {
            delegate->didChangeAuthorizationStatus(*self, answer);
        }
    });
}

void CLLocationManager::startUpdatingLocation() {
    updating_ = true;
    // A start, stop and start in a row leave the count at 3: the first block carries 1 and is
    // dropped, the second carries 3 and reports.
    unsigned generation = ++generation_;
    std::weak_ptr<CLLocationManager> weak = shared_from_this();
    DispatchQueue::main().async([weak, generation] {
        auto self = weak.lock();
        // Authorization is checked at delivery, not at the call. Without it the delegate hears
        // nothing, not even an error.
        if (!self || !self->updating_ || self->generation_ != generation ||
            !isAuthorized(authorizationStatus())) {
            return;
        }
        auto delegate = self->delegate.lock();
        if (!delegate) {
            return;
        }
        if (auto position = devicePosition()) {
            delegate->didUpdateLocations(*self, {*position});
        } else {
            // kCLErrorLocationUnknown: the service has no fix to give.
            delegate->didFailWithError(*self, Error::make(kCLErrorDomain, 0));
        }
    });
}

void CLLocationManager::stopUpdatingLocation() {
    updating_ = false;
    ++generation_;
}
