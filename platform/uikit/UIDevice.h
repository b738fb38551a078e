#pragma once
// The device: model and system names, its orientation (set by tests or forced by screens, with the
// change notification) and the user-interface idiom.

#include <string>

inline constexpr const char* UIDeviceOrientationDidChangeNotification =
    "UIDeviceOrientationDidChangeNotification";

enum class UIDeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6
};

class UIDevice {
  public:
    static UIDevice& currentDevice();

    std::string name = "iPhone";
    std::string model = "iPhone";
    std::string systemName = "iOS";
    std::string systemVersion = "9.3";

    UIDeviceOrientation orientation() const { return orientation_; }
    // The phone's forced rotation ("orientation" set by key): changes and posts when it differs.
    void setOrientation(UIDeviceOrientation orientation);
    bool isLandscape() const {
        return orientation_ == UIDeviceOrientation::LandscapeLeft ||
               orientation_ == UIDeviceOrientation::LandscapeRight;
    }

  private:
    UIDeviceOrientation orientation_ = UIDeviceOrientation::Portrait;
};
