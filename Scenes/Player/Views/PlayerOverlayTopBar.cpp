/*
 * Lays out the bar by constraints alone and returns both views, so that the caller can attach its
 * own action to the back button.
 */
#include "Scenes/Player/Views/PlayerOverlayTopBar.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/layout/MASConstraint.h"

PlayerOverlayTopBar addPlayerOverlayTopBar(const UIViewPtr& cover, const char* backImage) {
    auto top = std::make_shared<UIView>();
    cover->addSubview(top);
    // The bar must already be inside the cover here, because constraints need a common ancestor.
    mas_makeConstraints(top, [&](MASConstraintMaker& make) {
        make.left().right().top().equalTo(cover);
        make.height().equalTo(64.0);
    });
    auto back = UIButton::buttonWithType(UIButtonType::Custom);
    if (backImage) {
        back->setImage(imageWithName(backImage), UIControlStateNormal);
    }
    top->addSubview(back);
    mas_makeConstraints(back, [&](MASConstraintMaker& make) {
        make.left().bottom().equalTo(top);
        make.width().height().equalTo(44.0);
    });
    return {top, back};
}
