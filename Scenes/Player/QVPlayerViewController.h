#pragma once
// The player screen as deep links open it: `parameterData` says what to load and play. Until the player
// screen is built it shows only what it was asked to play, keeps to portrait and turns only when unlocked.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uikit/UIViewController.h"

struct QVDetailsParameterData {
    std::int64_t cid = 0;
    std::string gvid;
    std::string gaid;
    std::string ranklist_id;
    std::string topic_id;
    std::string title;
    std::int64_t type = 0;
    bool isLocal = false;
    bool downloadLocal = false;
    std::string order;
    std::string source;
    std::string bucket;
    std::string seid;
    std::string episoLatest;
    std::string refPageId;
    bool isForcePlayCur = false;
};

class QVPlayerViewController : public UIViewController {
  public:
    std::string className() const override { return "QVPlayerViewController"; }

    std::optional<QVDetailsParameterData> parameterData;
    bool bLocked = false;

    void viewDidLoad() override;
    bool shouldAutorotate() const override { return !bLocked; }
    unsigned supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }
};
