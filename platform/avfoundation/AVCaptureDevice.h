#pragma once
// The capture devices' permission state by media type. A headless device has no permission prompt: the
// state is what the device (or a test) set, "not determined" at first.

#include <string>

enum class AVAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

inline constexpr const char* AVMediaTypeVideo = "vide";
inline constexpr const char* AVMediaTypeAudio = "soun";

class AVCaptureDevice {
  public:
    static AVAuthorizationStatus authorizationStatusForMediaType(const std::string& mediaType);
    static void setAuthorizationStatus(const std::string& mediaType, AVAuthorizationStatus status);
};
