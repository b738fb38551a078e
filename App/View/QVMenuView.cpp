/*
 * Builds a bottom bar with two buttons in code and registers the builder under a nib name, through
 * which fromNib gets the finished bar. The builder adds the buttons to the bar before it sets the
 * outlets, which are weak, so the bar's subview list is what keeps them alive.
 */
#include "App/View/QVMenuView.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"

namespace {

std::shared_ptr<UIButton> makeButton(const CGRect& frame, const char* title, const char* hex) {
    auto button = std::make_shared<UIButton>(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithHexString(hex), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithHexString("cccccc"), UIControlStateDisabled);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    return button;
}

// The interface file: a white bar with a hairline on top, the two buttons halving its width.
std::vector<UIViewPtr> buildMenu(UINibOwner*) {
    double width = UIScreen::mainScreen().bounds().size.width;
    double half = width / 2;
    auto bar = std::make_shared<QVMenuView>(CGRectMake(0, 0, width, QVMenuView::kHeight));
    bar->setBackgroundColor(UIColor::whiteColor());
    auto line = std::make_shared<UIView>(CGRectMake(0, 0, width, 0.5));
    line->setBackgroundColor(UIColor::colorWithHexString("dddddd"));
    line->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    bar->addSubview(line);

    auto select = makeButton(CGRectMake(0, 0, half, QVMenuView::kHeight), "全选", "333333");
    // Width and right margin both stretch, so when the bar widens this button shares the gain with
    // the other instead of growing over it.
    select->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin;
    auto remove = makeButton(CGRectMake(half, 0, half, QVMenuView::kHeight), "删除", "ff6600");
    remove->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleLeftMargin;
    bar->addSubview(select);
    bar->addSubview(remove);

    bar->selectButton = select;
    bar->deleteButton = remove;
    return {bar};
}

const UINibRegistration registration(QVMenuView::kNibName, buildMenu);

}  // namespace

std::string QVMenuView::className() const {
    return "QVMenuView";
}

std::shared_ptr<QVMenuView> QVMenuView::fromNib(UINibOwner* owner) {
    // Null when nothing was loaded or the first view is not a QVMenuView; owner is passed on, but
    // buildMenu takes no notice of it.
    auto views = loadNibNamed(kNibName, owner);
    return views.empty() ? nullptr : std::dynamic_pointer_cast<QVMenuView>(views.front());
}
