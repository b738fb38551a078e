#pragma once
// The home feed page of one channel; `channelId` selects the channel. Until the feed is built it
// shows only which channel it stands for.

#include <string>

#include "platform/uikit/UIViewController.h"

class QVFallsViewController : public UIViewController {
  public:
    std::string className() const override { return "QVFallsViewController"; }
    long channelId = 0;

    void viewDidLoad() override;
};
