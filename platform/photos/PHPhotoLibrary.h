#pragma once
// The photo library's permission state. A headless device has no permission prompt: the state is what
// the device (or a test) set, "not determined" at first.

enum class PHAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

class PHPhotoLibrary {
  public:
    static PHAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(PHAuthorizationStatus status);
};
