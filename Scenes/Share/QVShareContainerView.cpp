/*
 * Presents the share sheet over a host view, with a dimming layer behind it, and slides it in from
 * the right on wide hosts or from the bottom on tall ones. shareShow builds the views on first
 * use, lays them out for the host's shape and animates one stored constraint, slideConstraint_;
 * startHide runs the same constraint back and then removes both views. The grid's items and the
 * choice of a target belong to the content model, whose block hides the sheet. A counter of shows
 * keeps a late hide from removing a sheet that has been shown again.
 */
#include "Scenes/Share/QVShareContainerView.h"

#include "App/UIView+QV.h"
#include "App/View/UIImage+QV.h"
#include "Scenes/Login/QVAuthorizeCoordinator.h"
#include "Scenes/Share/View/QVShareCell.h"
#include "platform/uikit/UICollectionViewFlowLayout.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "platform/vendor/UMeng.h"

namespace {

constexpr double kShareRowHeight = QVShareContentModel::kRowHeight;

// With no spacing between items, four cells of a quarter of the width fill a row exactly.
std::shared_ptr<UICollectionViewFlowLayout> shareGridLayout(double itemWidth) {
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->minimumLineSpacing = 0;
    layout->minimumInteritemSpacing = 0;
    layout->itemSize = CGSize{itemWidth, kShareRowHeight};
    return layout;
}

double mainScreenWidth() {
    return UIScreen::mainScreen().bounds().size.width;
}

// The view the sheet covers: the navigation controller's, so the sheet also covers the navigation bar.
UIViewPtr shareHostView(const UIViewPtr& view) {
    // The owner decides the host: a navigation controller gives its own view, a screen inside one
    // gives that controller's view, and any other screen gives its own. A view without an owner is
    // covered itself.
    auto owner = viewController(*view);
    if (!owner) {
        return view;
    }
    if (std::dynamic_pointer_cast<UINavigationController>(owner)) {
        return owner->view();
    }
    if (auto navigation = owner->navigationController()) {
        return navigation->view();
    }
    return owner->view();
}

}  // namespace

QVShareContainerView::QVShareContainerView(CGRect frame)
    : UIView(frame),
      topContainerView(std::make_shared<UIView>(CGRectZero)),
      closeButton(std::make_shared<UIButton>()),
      shareLabel(std::make_shared<UILabel>()),
      lineView(std::make_shared<UIView>()),
      collDataDelegate(std::make_shared<QVShareContentModel>()),
      translucenceView(std::make_shared<UIControl>()) {}

// The same object serves the sheet, which tells it about dismissals, and the content model. The
// sheet locks its reference at each use, so it does not keep the screen alive.
void QVShareContainerView::setDelegate(const std::shared_ptr<QVShareContainerViewDelegate>& screen) {
    delegate = screen;
    collDataDelegate->delegate = screen;
}

// Runs once, and not from the constructor, because the setup steps call shared_from_this, which
// needs a shared_ptr that already owns the sheet. The grid does not exist before this.
void QVShareContainerView::setupIfNeeded() {
    if (built_) {
        return;
    }
    built_ = true;
    addSubview(topContainerView);
    setupTranslucenceView();
    setupShareItemView();
    setupTopView();
}

void QVShareContainerView::setupTranslucenceView() {
    translucenceView->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.5));
    translucenceView->setUserInteractionEnabled(true);
    // The layer is a member of the sheet, so a strong capture in its handler would make the two
    // keep each other alive.
    std::weak_ptr<QVShareContainerView> weak =
        std::static_pointer_cast<QVShareContainerView>(shared_from_this());
    translucenceView->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto sheet = weak.lock()) {
                sheet->gestureShareHide();
            }
        },
        UIControlEventTouchUpInside, "gestureShareHide");
}

void QVShareContainerView::setupShareItemView() {
    auto layout = shareGridLayout(mainScreenWidth() * 0.25);
    // The frame is provisional, since the title bar still has its zero frame on first setup;
    // applyLayout sets the real constraints.
    collView =
        std::make_shared<UICollectionView>(CGRect{0, 50, topContainerView->frame().size.width, 300}, layout);
    collView->setDataSource(collDataDelegate);
    collView->setDelegate(collDataDelegate);
    collView->setScrollEnabled(false);
    collView->registerClass(QVShareContentModel::kCellIdentifier, [] { return QVShareCell::create(); });
    collView->setBackgroundColor(UIColor::clearColor());
    addSubview(collView);
    std::weak_ptr<QVShareContainerView> weak =
        std::static_pointer_cast<QVShareContainerView>(shared_from_this());
    // Whichever target is reported, the sheet hides. The capture is weak because the sheet owns
    // the model that holds this block.
    collDataDelegate->setBlock([weak](int) {
        if (auto sheet = weak.lock()) {
            sheet->startHide();
        }
    });
}

void QVShareContainerView::setupTopView() {
    shareLabel->setText("分享至");
    shareLabel->setTextColor(UIColor::colorWithHexString("#999999"));
    shareLabel->setFont(UIFont::systemFontOfSize(12));
    lineView->setBackgroundColor(UIColor::colorWithHexString("#d5d5d5"));
    closeButton->setImage(imageWithName("15-16 分享titleclose"), UIControlStateNormal);
    closeButton->tag = 100;
    std::weak_ptr<QVShareContainerView> weak =
        std::static_pointer_cast<QVShareContainerView>(shared_from_this());
    closeButton->addTarget(
        weak,
        [weak](UIControl& sender) {
            if (auto sheet = weak.lock()) {
                sheet->onCloseBtnTouched(sender);
            }
        },
        UIControlEventTouchUpInside, "onCloseBtnTouched:");
    topContainerView->addSubview(shareLabel);
    topContainerView->addSubview(lineView);
    topContainerView->addSubview(closeButton);
    auto bar = topContainerView;
    // The label is 44 high and the line sits directly below it, at y = 44 to 45 of the bar; the
    // close button takes the 44 by 44 corner on the right.
    mas_makeConstraints(shareLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(bar)).offset(10);
        make.top().equalTo(mas_top(bar));
        make.height().equalTo(44.0);
    });
    mas_makeConstraints(lineView, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(bar));
        make.right().equalTo(mas_right(bar));
        make.height().equalTo(1.0);
        make.top().equalTo(mas_bottom(shareLabel));
    });
    mas_makeConstraints(closeButton, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(bar));
        make.top().equalTo(mas_top(bar));
        make.size().equalTo(CGSize{44, 44});
    });
}

// Safe to call again on the same sheet: constraints are remade rather than added, so a later show
// can use another host or orientation.
void QVShareContainerView::shareShow(const UIViewPtr& view, bool) {
    if (!view) {
        return;
    }
    setupIfNeeded();
    // Makes the completion of any hide still running see a newer show and leave the views in
    // place.
    ++shows_;
    auto host = shareHostView(view);
    auto self = shared_from_this();
    auto dim = translucenceView;
    // The layer goes in before the sheet, so the sheet lies above it and taps on the sheet do not
    // reach the dismiss handler. Both need the host as common parent before constraints can tie
    // them together.
    host->addSubview(dim);
    mas_remakeConstraints(dim, [&](MASConstraintMaker& make) { make.edges().equalTo(host); });
    host->layoutIfNeeded();
    host->addSubview(self);
    auto size = host->bounds().size;
    // A square host counts as Full: 375 by 667 gives Half, 667 by 375 and 500 by 500 give Full.
    state = size.width < size.height ? ShareState::Half : ShareState::Full;
    bool landscape = *state == ShareState::Full;
    applyLayout(landscape);
    if (landscape) {
        // The right edge starts kPanelWidth beyond the layer's and the sheet is just that wide, so
        // it begins entirely outside. Remaking drops the former constraints, hence the new
        // slideConstraint_.
        mas_remakeConstraints(self, [&](MASConstraintMaker& make) {
            slideConstraint_ = make.right().equalTo(mas_right(dim)).offset(kPanelWidth).constraint();
            make.width().equalTo(kPanelWidth);
            make.top().equalTo(mas_top(dim)).priority(800);
            make.bottom().equalTo(mas_bottom(dim));
        });
        closeButton->setHidden(true);
    } else {
        // No height is set here: it follows from the title bar, the grid and the bottom margin,
        // which applyLayout chains together.
        mas_remakeConstraints(self, [&](MASConstraintMaker& make) {
            slideConstraint_ = make.bottom().equalTo(mas_bottom(dim)).offset(kPanelWidth).constraint();
            make.width().equalTo(dim);
            make.left().equalTo(mas_left(dim));
        });
        closeButton->setHidden(false);
    }
    dim->layoutIfNeeded();
    auto slide = slideConstraint_;
    // Offset 0 brings the sheet's edge flush with the layer's; the layout call inside the block is
    // what makes the change animate.
    UIView::animateWithDuration(kSlideSeconds, [slide, dim] {
        slide->setOffset(0);
        dim->layoutIfNeeded();
    });
    MobClick::beginLogPageView(kMobPage);
}

// Both branches set every colour and font they touch, because one sheet may be shown in either
// orientation in turn.
void QVShareContainerView::applyLayout(bool landscape) {
    setupIfNeeded();
    collDataDelegate->reloadItems();
    // Marked after reloadItems, so the flag lands on the items the grid is about to show, and
    // before reloadData, so the cells are built with it.
    for (const auto& item : collDataDelegate->items) {
        item->type = landscape;
    }
    auto self = shared_from_this();
    auto bar = topContainerView;
    mas_remakeConstraints(bar, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.right().equalTo(mas_right(self));
        make.top().equalTo(mas_top(self));
        make.height().equalTo(kTitleBarHeight);
    });
    double itemWidth = mainScreenWidth() * 0.25;
    if (landscape) {
        shareLabel->setTextColor(UIColor::colorWithHexString("#ffffff"));
        shareLabel->setFont(UIFont::systemFontOfSize(15));
        lineView->setBackgroundColor(UIColor::colorWithWhite(1, 0.16));
        setBackgroundColor(UIColor::colorWithRed(17 / 255.0, 17 / 255.0, 17 / 255.0, 0.9));
        mas_remakeConstraints(collView, [&](MASConstraintMaker& make) {
            make.left().equalTo(mas_left(self));
            make.top().equalTo(mas_bottom(bar));
            make.width().equalTo(mas_width(bar));
            make.height().equalTo(UIScreen::mainScreen().bounds().size.height);
        });
        // Four cells share half the screen's width: on a screen 667 wide each gets 667 * 0.5 *
        // 0.25 = 83.375, against 93.75 on a portrait screen 375 wide.
        itemWidth = mainScreenWidth() * 0.5 * 0.25;
    } else {
        shareLabel->setTextColor(UIColor::colorWithHexString("#999999"));
        shareLabel->setFont(UIFont::systemFontOfSize(12));
        lineView->setBackgroundColor(UIColor::colorWithHexString("#d5d5d5"));
        setBackgroundColor(UIColor::whiteColor());
        // Asked for after reloadItems, so the height belongs to the current items.
        double gridHeight = static_cast<double>(collDataDelegate->getContentHeight());
        mas_remakeConstraints(collView, [&](MASConstraintMaker& make) {
            make.left().equalTo(mas_left(self));
            make.top().equalTo(mas_bottom(bar));
            make.width().equalTo(mas_width(bar));
            make.height().equalTo(gridHeight);
            // This bottom tie gives the portrait sheet its height: kTitleBarHeight + gridHeight +
            // kBottomMargin.
            make.bottom().equalTo(mas_bottom(self)).offset(-kBottomMargin);
        });
    }
    collView->setCollectionViewLayout(shareGridLayout(itemWidth));
    collView->reloadData();
}

// Common end of every way to close the sheet. It does not tell the delegate; the callers that
// should do so call it first.
void QVShareContainerView::startHide() {
    auto dim = translucenceView;
    auto self = std::static_pointer_cast<QVShareContainerView>(shared_from_this());
    auto slide = slideConstraint_;
    unsigned show = shows_;
    UIView::animateWithDuration(
        kSlideSeconds,
        [slide, dim] {
            // Empty when the sheet was never shown, for instance after chooseItem on a fresh
            // sheet.
            if (slide) {
                slide->setOffset(kPanelWidth);
            }
            dim->layoutIfNeeded();
        },
        [self, dim, show](bool) {
            // Show 1 is hidden and the sheet is shown again before the slide ends: shows_ is now
            // 2, show is still 1, and the views stay. The strong self keeps the sheet alive until
            // this has run.
            if (self->shows_ != show) {
                return;
            }
            self->removeFromSuperview();
            dim->removeFromSuperview();
        });
    MobClick::endLogPageView(kMobPage);
}

void QVShareContainerView::shareHide() {
    startHide();
}

// A tap on the dimming layer; the delegate hears of it before the slide starts.
void QVShareContainerView::gestureShareHide() {
    if (auto screen = delegate.lock()) {
        screen->onShareViewDisappear();
    }
    startHide();
}

// Does what a tap on the layer does and also sets the shared coordinator's handleType to Share.
void QVShareContainerView::onCloseBtnTouched(UIControl&) {
    if (auto screen = delegate.lock()) {
        screen->onShareViewDisappear();
    }
    startHide();
    QVAuthorizeCoordinator::shareInstance().handleType = QVAuthorizeCoordinator::Share;
}

// Selects a target without a tap on the grid. Setup comes first because it installs the block that
// hides the sheet.
void QVShareContainerView::chooseItem(int shareType) {
    setupIfNeeded();
    collDataDelegate->selectTarget(static_cast<ThirdPlatformTag>(shareType));
}

std::string QVShareContainerView::getDefaultRecommandStr(const std::string& name) {
    return "我正在免费观看《" + name + "》,邀请你一起来看看!";
}

std::string QVShareContainerView::getWeChatDesc(const std::string& name) {
    return "我在Palvue免费观看《" + name + "》,邀请你一起来看看!";
}

// showAppName only decides whether the product's name stands before the title; the rest of the
// sentence is the same.
std::string QVShareContainerView::getRankShareStr(const std::string& name, bool showAppName) {
    return std::string(showAppName ? "我在Palvue《" : "我在《") + name + "》里看到了好多精彩内容,快来看吧!";
}
