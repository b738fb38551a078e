/*
 * Builds the cover that replaces the picture while a warning is shown, and decides on each layout
 * pass whether its own top bar is visible. A builder function assembles the view tree in code and
 * is registered under the interface file's name, so loading that name yields this tree and fills
 * the owner's outlets. The view keeps weak references to the parts it needs later.
 */
#include "Scenes/Player/Views/QVHalfPlayerWarningView.h"

#include <algorithm>

#include "Scenes/Player/Views/PlayerOverlayTopBar.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/layout/MASConstraint.h"

std::string QVHalfPlayerWarningView::className() const {
    return "QVHalfPlayerWarningView";
}

// Compares the cover's width with the longer screen side, so the result doesn't depend on how the
// screen reports its orientation. On a 375 x 667 screen a cover 375 wide hides the bar and one 667
// wide shows it. The test is for exact equality: a cover even slightly narrower counts as half
// size.
void QVHalfPlayerWarningView::layoutSubviews() {
    UIView::layoutSubviews();
    CGRect screen = UIScreen::mainScreen().bounds();
    double longSide = std::max(screen.size.width, screen.size.height);
    // In the half size the page's own back button is shown above the cover: one way back, not two.
    if (auto top = topView.lock()) {
        top->setHidden(bounds().size.width != longSide);
    }
}

namespace {

// The file's content: a black cover with the warning and the play button in the middle, and the top bar
// with the back button.
std::vector<UIViewPtr> buildHalfPlayerWarningView(UINibOwner* owner) {
    auto view = std::make_shared<QVHalfPlayerWarningView>(CGRectMake(0, 0, 375, 211));
    view->setBackgroundColor(UIColor::blackColor());
    auto label = std::make_shared<UILabel>();
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(14));
    label->textAlignment = NSTextAlignment::Center;
    view->addSubview(label);
    mas_makeConstraints(label, [&](MASConstraintMaker& make) {
        make.left().right().equalTo(view);
        // Label and button sit around the centre: the label runs from 35 to 5 points above it, the
        // button from 5 to 41 points below.
        make.centerY().equalTo(view).offset(-20);
        make.height().equalTo(30.0);
    });
    auto play = UIButton::buttonWithType(UIButtonType::Custom);
    play->setTitle("继续播放", UIControlStateNormal);
    play->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    play->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    play->layer()->borderColor = UIColor::whiteColor();
    play->layer()->borderWidth = 1;
    play->layer()->cornerRadius = 4;
    view->addSubview(play);
    mas_makeConstraints(play, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(view);
        make.top().equalTo(mas_bottom(label)).offset(10);
        make.size().equalTo(CGSizeMake(100, 36));
    });
    auto [top, back] = addPlayerOverlayTopBar(view, "1-2 播放页全屏标题栏返回按钮");
    // These members are weak, so the view tree has to keep the parts alive; holding them strongly
    // here is not needed.
    view->topView = top;
    view->warningLabel = label;
    view->playButton = play;
    // The owner may be null, in which case the tree is still built. The play button is no outlet
    // of the owner and is reached through the view's playButton.
    if (owner) {
        owner->setOutlet("playerWarningView", view);
        owner->setOutlet("warningLabel", label);
        owner->setOutlet("warningBackButton", back);
    }
    return {view};
}

// A namespace-scope object, so its constructor registers the builder during static initialisation,
// with no explicit call.
const UINibRegistration halfPlayerWarningViewNib(QVHalfPlayerWarningView::kNibName,
                                                 buildHalfPlayerWarningView);

}  // namespace
