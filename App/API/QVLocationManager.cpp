/*
 * Runs a chain of callbacks that ends in a stored city name. startGetloacation sets up a location
 * manager whose delegate forwards each report to the shared instance; a fix becomes text in
 * location, and requestCityInfo sends that text and stores the city from the reply. The mutex
 * guards city_ alone, so the other fields rely on being used from one thread.
 */
#include "App/API/QVLocationManager.h"

#include <charconv>

#include "App/API/Models/QVGetLocationReponse.h"
#include "App/API/QVGetLocationRequest.h"

namespace {

// Hands the location service's reports to the one manager, which lives as long as the process.
class QVLocationDelegate : public CLLocationManagerDelegate {
  public:
    void didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) override {
        QVLocationManager::sharedInstance().didUpdateLocations(manager, locations);
    }
    void didChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status) override {
        QVLocationManager::sharedInstance().didChangeAuthorizationStatus(manager, status);
    }
    void didFailWithError(CLLocationManager& manager, const std::shared_ptr<Error>& error) override {
        QVLocationManager::sharedInstance().didFailWithError(manager, error);
    }
};

}  // namespace

QVLocationManager& QVLocationManager::sharedInstance() {
    // Built on the first call, with initialisation that C++ makes thread-safe; the delegate
    // reaches this same object.
    static QVLocationManager manager;
    return manager;
}

std::string QVLocationManager::city() const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so a concurrent setCity cannot change the text
    // being read.
    return city_;
}

void QVLocationManager::setCity(std::string city) {
    std::lock_guard lock(mutex_);
    city_ = std::move(city);
}

std::string QVLocationManager::coordinateText(double value) {
    char buffer[64];
    // Without a precision argument, to_chars writes the shortest text that reads back as the same
    // double, and it ignores the locale. The decimal mark is therefore a point and cannot be
    // confused with the comma that joins the two coordinates.
    auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return status == std::errc() ? std::string(buffer, end) : std::string();
}

void QVLocationManager::startGetloacation() {
    if (!delegate_) {
        delegate_ = std::make_shared<QVLocationDelegate>();
    }
    mLocationManager = CLLocationManager::create();
    mLocationManager->delegate = delegate_;
    mLocationManager->desiredAccuracy = kCLLocationAccuracyBest;
    mLocationManager->distanceFilter = 10;
    switch (CLLocationManager::authorizationStatus()) {
        case kCLAuthorizationStatusNotDetermined:
        case kCLAuthorizationStatusAuthorizedAlways:
            mLocationManager->requestAlwaysAuthorization();
            break;
        case kCLAuthorizationStatusDenied:
            // No fix is awaited here, so the city is asked for at once, with the text of an
            // earlier fix if location still holds one.
            requestCityInfo();
            break;
        case kCLAuthorizationStatusRestricted:
        case kCLAuthorizationStatusAuthorizedWhenInUse:
            mLocationManager->requestWhenInUseAuthorization();
            break;
    }
    mLocationManager->startUpdatingLocation();
}

void QVLocationManager::didUpdateLocations(CLLocationManager& manager,
                                           const std::vector<CLLocation>& locations) {
    if (locations.empty()) {
        return;
    }
    // Core Location orders the list oldest first, so the last entry is the newest. Latitude 39.5
    // and longitude 116.25 give "39.5,116.25".
    curLocation = locations.back();
    location = coordinateText(curLocation->latitude) + "," + coordinateText(curLocation->longitude);
    manager.stopUpdatingLocation();
    requestCityInfo();
}

void QVLocationManager::didChangeAuthorizationStatus(CLLocationManager& manager,
                                                     CLAuthorizationStatus status) {
    if (status == kCLAuthorizationStatusAuthorizedAlways ||
        status == kCLAuthorizationStatusAuthorizedWhenInUse) {
        manager.startUpdatingLocation();
    }
}

void QVLocationManager::didFailWithError(CLLocationManager& manager, const std::shared_ptr<Error>&) {
    manager.stopUpdatingLocation();
}

void QVLocationManager::requestCityInfo() {
    auto next = std::make_shared<QVGetLocationRequest>();
    if (location) {
        next->dynamicParameters = {{"location", *location}};
    }
    // The member keeps the request owned after this function returns; the next call replaces it.
    request = next;
    next->startRequest([this](const std::any& model, std::shared_ptr<Error>) {
        // The pointer form of any_cast yields null for an empty or differently typed model instead
        // of throwing, so a reply without a usable model leaves the previous city in place.
        if (auto reply = std::any_cast<std::shared_ptr<QVGetLocationReponse>>(&model); reply && *reply) {
            setCity((*reply)->city);
        }
    });
}
