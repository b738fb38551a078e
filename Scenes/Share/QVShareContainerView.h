#pragma once
// The share sheet: a title bar ("分享至" and a close button) over the grid of share targets, slid in over a
// dimming layer that covers the screen's navigation controller. A tall host gets a bottom sheet across its
// width, a wide one a 350-point panel along its right edge. The sheet only collects the choice; the screen
// that opened it builds the content and shares through the share coordinator.

#include <memory>
#include <optional>
#include <string>

#include "Scenes/Share/QVShareContentModel.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class MASConstraint;

class QVShareContainerView : public UIView {
  public:
    static constexpr const char* kMobPage = "Mob_share_view";
    static constexpr double kPanelWidth = 350;
    static constexpr double kTitleBarHeight = 45;
    static constexpr double kBottomMargin = 30;
    static constexpr double kSlideSeconds = 0.3;

    // The frame does not matter: showing lays the sheet out by constraints.
    explicit QVShareContainerView(CGRect frame);
    std::string className() const override { return "QVShareContainerView"; }

    const UIViewPtr topContainerView;
    const UIButtonPtr closeButton;
    const UILabelPtr shareLabel;
    const UIViewPtr lineView;
    UICollectionViewPtr collView;
    const std::shared_ptr<QVShareContentModel> collDataDelegate;
    std::shared_ptr<UIControl> translucenceView;
    // The presenting screen; setDelegate also makes it the grid's delegate.
    std::weak_ptr<QVShareContainerViewDelegate> delegate;
    // None until the first show, then the mode of the last one.
    std::optional<ShareState> state;

    void setDelegate(const std::shared_ptr<QVShareContainerViewDelegate>& screen);

    void setupShareItemView();
    void setupTopView();
    void setupTranslucenceView();

    // Shows the sheet over the navigation controller of the screen that owns `view` (its own view when it
    // has none). Showing always slides, whatever `animated` says.
    void shareShow(const UIViewPtr& view, bool animated);
    void shareHide();
    void gestureShareHide();
    void onCloseBtnTouched(UIControl& sender);
    // Styles and constrains the sheet for the landscape panel (true) or the portrait bottom sheet.
    void applyLayout(bool landscape);

    bool isShown() const { return superview() != nullptr; }
    // A tap on the target of this share type, as the grid's cell would deliver it.
    void chooseItem(int shareType);

    static std::string getDefaultRecommandStr(const std::string& name);
    static std::string getWeChatDesc(const std::string& name);
    static std::string getRankShareStr(const std::string& name, bool showAppName);

  private:
    // The sheet is made by make_shared, so its views are put together on first use rather than in the
    // constructor.
    void setupIfNeeded();
    void startHide();
    bool built_ = false;
    // The constraint that slides the sheet: its right edge (panel) or its bottom (bottom sheet).
    std::shared_ptr<MASConstraint> slideConstraint_;
    // Counts shows, so a hide that ends after the next show leaves that show alone.
    unsigned shows_ = 0;
};
