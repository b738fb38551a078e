#pragma once
// The device's location service. There is no positioning here: the device position and the user's
// answer to the permission question are settings (a test or the process entry sets them; the position
// may also come from PALVUE_DEVICE_LOCATION, "latitude,longitude"). Started managers report to their
// delegate on the main queue, as the phone does on the thread that started them.

#include <memory>
#include <optional>
#include <vector>

class Error;
class CLLocationManager;

struct CLLocation {
    double latitude = 0;
    double longitude = 0;
};

enum CLAuthorizationStatus {
    kCLAuthorizationStatusNotDetermined = 0,
    kCLAuthorizationStatusRestricted = 1,
    kCLAuthorizationStatusDenied = 2,
    kCLAuthorizationStatusAuthorizedAlways = 3,
    kCLAuthorizationStatusAuthorizedWhenInUse = 4,
};

inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";
inline constexpr double kCLLocationAccuracyBest = -1;

class CLLocationManagerDelegate {
  public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) = 0;
    virtual void didChangeAuthorizationStatus(CLLocationManager& manager, CLAuthorizationStatus status) = 0;
    virtual void didFailWithError(CLLocationManager& manager, const std::shared_ptr<Error>& error) = 0;
};

class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
  public:
    static std::shared_ptr<CLLocationManager> create();

    std::weak_ptr<CLLocationManagerDelegate> delegate;
    double desiredAccuracy = kCLLocationAccuracyBest;
    double distanceFilter = 0;

    // The status now; asking changes it to the user's answer (when it was not determined) and tells the
    // delegate of the change.
    static CLAuthorizationStatus authorizationStatus();
    void requestAlwaysAuthorization();
    void requestWhenInUseAuthorization();

    // While authorized, reports the device position (or a failure when it has none) once per start.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }

    // Settings of the device: the status, the answer the user gives when asked, and the position.
    static void setAuthorizationStatus(CLAuthorizationStatus status);
    static void setUserAnswer(CLAuthorizationStatus answer);
    static void setDevicePosition(std::optional<CLLocation> position);
    static std::optional<CLLocation> devicePosition();

  private:
    CLLocationManager() = default;
    void askUser();

    bool updating_ = false;
    // Bumped by every start and stop, so that a report of an earlier start is dropped.
    unsigned generation_ = 0;
};
