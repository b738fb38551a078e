/*
 * Builds the edit mode bar with its two buttons against the right edge, and passes taps on to the
 * owner through two optional handlers. A select-all tap first updates the buttons and then calls
 * the owner, while a delete tap only calls the owner. The setters write straight to the buttons,
 * so the bar has to come from make().
 */
#include "Scenes/Message/UserMsgEditBar.h"

#include <cmath>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

// The subviews are built after construction because buildSubviews() calls shared_from_this(),
// which works only once a shared_ptr owns the bar.
std::shared_ptr<UserMsgEditBar> UserMsgEditBar::make(CGRect frame) {
    auto bar = std::make_shared<UserMsgEditBar>(frame);
    bar->buildSubviews();
    return bar;
}

void UserMsgEditBar::buildSubviews() {
    setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    double W = frame().size.width;
    double H = frame().size.height;
    auto measure = std::make_shared<UILabel>(CGRectZero);
    measure->setFont(UIFont::systemFontOfSize(15));
    measure->setText("全部开始");
    // Both buttons share the width of a four-character sample, rounded up, plus 20 of padding. If
    // the sample measures 60, w is 80; in a bar 320 wide select-all spans 159 to 239, the
    // separator 239 to 240 and delete 240 to 320.
    double w = std::ceil(static_cast<float>(measure->sizeThatFits(CGSize{1e6, 1e6}).width)) + 20;
    std::weak_ptr<UserMsgEditBar> weak = std::dynamic_pointer_cast<UserMsgEditBar>(shared_from_this());

    selectAllButton = std::make_shared<UIButton>(CGRect{W - 2 * w - 1, 0, w, H});
    selectAllButton->setTitle("全选", UIControlStateNormal);
    selectAllButton->setTitle("取消全选", UIControlStateSelected);
    selectAllButton->setTitleColor(UIColor::colorWithHexString("c5242b"), UIControlStateNormal);
    selectAllButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    selectAllButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->selectAllAction();
            }
        },
        UIControlEventTouchUpInside, "selectAllAction");
    addSubview(selectAllButton);

    deleteButton = std::make_shared<UIButton>(CGRect{W - w, 0, w, H});
    deleteButton->setTitle("删除", UIControlStateNormal);
    deleteButton->setTitleColor(UIColor::colorWithHexString("c5242b"), UIControlStateNormal);
    deleteButton->setTitleColor(UIColor::colorWithHexString("cccccc"), UIControlStateDisabled);
    deleteButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    deleteButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->deleteAction();
            }
        },
        UIControlEventTouchUpInside, "deleteAction");
    addSubview(deleteButton);

    seperatorView = std::make_shared<UIView>(CGRect{W - w - 1, (H - 15) * 0.5, 1, 15});
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("cccccc"));
    addSubview(seperatorView);
}

void UserMsgEditBar::setCanDelete(bool value) {
    canDelete_ = value;
    deleteButton->setEnabled(value);
}

void UserMsgEditBar::setAllSelected(bool value) {
    allSelected_ = value;
    selectAllButton->setSelected(value);
}

// The button flips and delete follows it before the handler runs, so the owner sees the new state
// and whatever it sets in the handler stands last. A first tap enables delete, a second disables
// it.
void UserMsgEditBar::selectAllAction() {
    selectAllButton->setSelected(!selectAllButton->isSelected());
    setCanDelete(selectAllButton->isSelected());
    if (selectAllHandler) {
        selectAllHandler();
    }
}

void UserMsgEditBar::deleteAction() {
    // Calling an empty std::function throws, hence the check.
    if (deleteHandler) {
        deleteHandler();
    }
}
