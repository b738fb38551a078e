#pragma once
// A bare screen for trying the comment input bar and the share sheet on their own. Nothing in the
// application opens it; whoever creates it sets the sheet it shows.

#include <memory>

#include "Scenes/Share/QVShareContainerView.h"
#include "platform/uikit/UIViewController.h"

class QVAudioPlayer;

class QVCommentTestViewController : public UIViewController, public QVShareContainerViewDelegate {
  public:
    std::shared_ptr<QVAudioPlayer> audioPlay;
    std::shared_ptr<QVShareContainerView> shareView;
    bool stateBool = true;

    void viewWillAppear(bool animated) override;
    // Puts a comment input bar at the foot of the screen's view; view loading does not.
    void setupUI();
    // Shows the sheet set by the creator over the screen; without one there is nothing to show.
    void example();
    void chooseSharePlatform(int shareType) override;
};
