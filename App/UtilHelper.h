#pragma once
// Small application-wide operations: the time as text, a toast over the key window, the documents folder
// and the folder of downloaded start pictures, the start picture for an address, a fade of a layer, the
// first-start flag and the jump to the application's page of the system settings.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"

class UtilHelper {
  public:
    // Two independent shared instances, each made on first request.
    static std::shared_ptr<UtilHelper> shared();
    static std::shared_ptr<UtilHelper> sharedInstance();

    // Milliseconds since 1970 as the text of a floating value: at most 15 significant digits, ".0" added
    // when there is no fraction.
    static std::string curTime();
    // The text form of curTime for a given number of milliseconds.
    static std::string timeText(double milliseconds);

    // A text toast over the key window, hidden after `delay` seconds; `userInteraction` true keeps touches
    // from the screen while it shows. Nothing without a key window.
    static void displayMessage(const std::string& message, double delay, bool userInteraction);

    static std::string getDocumentPath();
    // Documents folder + "/startImg".
    static std::string getUEStartImgPath();
    // The text without any "/" or ".".
    static std::string convertToValidFilePath(const std::string& path);
    // The stored start picture of the address, else the default start picture of the resources.
    static UIImagePtr imageWithPath(const std::string& address);

    // Fades the layer's opacity from `from` to `to` over `duration` seconds (ease-in) without changing the
    // layer's own opacity; `block` runs when the animation stops.
    static void beginAnimation(const std::shared_ptr<CALayer>& layer, double from, double to,
                               std::function<void()> block, double duration);
    static constexpr const char* kFadeAnimationKey = "UtilHelperFade";

    // True until the user-defaults Boolean "startupFlag" is set.
    static bool isAppFirstStartup();
    static constexpr const char* kStartupFlagKey = "startupFlag";

    // Opens "prefs:root=" + the bundle identifier; nothing when that is not an address.
    static void jumpToAppSetting();

    static constexpr const char* kDefaultStartImageName = "19-1 启动图6启动默认图";
};
