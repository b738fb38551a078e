#pragma once
// One target of the share sheet's grid (or one login button of the login screen): its icon, its title and
// which outside app it stands for.

#include <memory>
#include <string>

#include "App/API/QVEnumerations.h"

class QVShareCellModel {
  public:
    std::string imgPath;
    std::string title;
    // Shown on the dark landscape panel: the cell then leaves its title colour as it was.
    bool type = false;
    // Which target; its raw value is the share type the presenting screen hands on to the coordinator.
    ThirdPlatformTag idx = ThirdPlatformTag::ThirdPlatformTagDefault;
    // The login platform of a login button; the sheet never sets it.
    ThirdPlatformType platformType = ThirdPlatformType::PlatformTypeWeChat;
};

using QVShareCellModelPtr = std::shared_ptr<QVShareCellModel>;
