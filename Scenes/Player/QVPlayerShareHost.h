#pragma once
// The play page's side of sharing: it answers the share sheet (the chosen target) and the share
// coordinator (how the share ended), passing both on to the page while it lives.

#include <memory>

#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Share/QVShareContentModel.h"

class QVPlayerViewController;

class QVPlayerShareHost : public QVShareContainerViewDelegate, public QVShareDelegate {
  public:
    explicit QVPlayerShareHost(const std::shared_ptr<QVPlayerViewController>& page) : page_(page) {}

    void chooseSharePlatform(int shareType) override;
    // The page keeps nothing to undo when the sheet is closed.
    void onShareViewDisappear() override {}
    void shareCompleteWithResult(bool success) override;
    void appNotInstalledForShareType(int shareType) override;
    void appNotSupportedForShareType(int shareType) override;

  private:
    std::weak_ptr<QVPlayerViewController> page_;
};
