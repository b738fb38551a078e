#pragma once
// The process-wide location service: takes one position fix per start from the device's location
// service, asks the product server for the city of that position (/tovik/location) and keeps it. Without
// permission it asks for the city without a position. The city is read at every refresh of the common
// parameters, from any thread; locating runs on the main thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/CLLocationManager.h"

class QVGetLocationRequest;

class QVLocationManager {
  public:
    static QVLocationManager& sharedInstance();

    std::string city() const;
    void setCity(std::string city);

    std::shared_ptr<CLLocationManager> mLocationManager;
    std::optional<CLLocation> curLocation;
    // The last fix as "latitude,longitude", sent as "location".
    std::optional<std::string> location;
    std::shared_ptr<QVGetLocationRequest> request;

    void startGetloacation();
    void requestCityInfo();

    void didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations);
    void didChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status);
    void didFailWithError(CLLocationManager& manager, const std::shared_ptr<Error>& error);

    // A coordinate as its shortest decimal text ("39.5", "116.25").
    static std::string coordinateText(double value);

  private:
    mutable std::mutex mutex_;
    std::string city_;
    std::shared_ptr<CLLocationManagerDelegate> delegate_;
};
