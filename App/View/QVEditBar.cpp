/*
 * Lays out two text buttons and a thin divider from the right edge and turns taps into handler
 * calls. A working bar comes from create, which puts the object in a shared_ptr before build asks
 * for shared_from_this. A select-all tap updates both buttons before calling out, so its handler
 * can read the new state from them; a delete tap only calls out.
 */
#include "App/View/QVEditBar.h"

#include <cmath>

#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVEditBar> QVEditBar::create(CGRect frame) {
    auto bar = std::make_shared<QVEditBar>(frame);
    bar->build();
    return bar;
}

void QVEditBar::build() {
    setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));
    const double W = bounds().size.width;
    const double H = bounds().size.height;
    NSTextAttributes measure;
    measure.font = UIFont::systemFontOfSize(15);
    // Both buttons take the width of the longest title the bar may show, with room around it.
    const double w = std::ceil(static_cast<float>(sizeWithAttributes("全部开始", measure).width)) + 20;
    // Weak, because the bar owns the buttons and the buttons own these closures; a strong pointer
    // would keep the bar alive for good.
    std::weak_ptr<QVEditBar> weak = std::static_pointer_cast<QVEditBar>(shared_from_this());

    selectAllButton = UIButton::buttonWithType(UIButtonType::Custom);
    // With W = 320 and w = 80 this button covers 159 to 239, the divider 239 to 240 and the delete
    // button 240 to 320.
    selectAllButton->setFrame(CGRectMake(W - 2 * w - 1, 0, w, H));
    selectAllButton->setTitle("全选", UIControlStateNormal);
    // The button picks its title by state, so setSelected alone swaps the words.
    selectAllButton->setTitle("取消全选", UIControlStateSelected);
    selectAllButton->setTitleColor(UIColor::colorWithHexString("c5242b"), UIControlStateNormal);
    selectAllButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    selectAllButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto bar = weak.lock()) {
                bar->selectAllAction();
            }
        },
        UIControlEventTouchUpInside, "selectAllAction");

    deleteButton = UIButton::buttonWithType(UIButtonType::Custom);
    deleteButton->setFrame(CGRectMake(W - w, 0, w, H));
    deleteButton->setTitle("删除", UIControlStateNormal);
    deleteButton->setTitleColor(UIColor::colorWithHexString("c5242b"), UIControlStateNormal);
    deleteButton->setTitleColor(UIColor::colorWithHexString("cccccc"), UIControlStateDisabled);
    deleteButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    deleteButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto bar = weak.lock()) {
                bar->deleteAction();
            }
        },
        UIControlEventTouchUpInside, "deleteAction");

    // Centred vertically: in a bar 45 high the 15-point divider starts at 15.
    seperatorView = std::make_shared<UIView>(CGRectMake(W - w - 1, (H - 15) / 2, 1, 15));
    seperatorView->setBackgroundColor(UIColor::colorWithHexString("cccccc"));
    addSubview(selectAllButton);
    addSubview(deleteButton);
    addSubview(seperatorView);
}

void QVEditBar::setCanDelete(bool canDelete) {
    canDelete_ = canDelete;
    // A bar made without create has no buttons; the flag is stored all the same.
    if (deleteButton) {
        deleteButton->setEnabled(canDelete);
    }
}

void QVEditBar::setAllSelected(bool allSelected) {
    allSelected_ = allSelected;
    if (selectAllButton) {
        selectAllButton->setSelected(allSelected);
    }
}

void QVEditBar::selectAllAction() {
    selectAllButton->setSelected(!selectAllButton->isSelected());
    // Reads the state just flipped, so the flip has to come first.
    setCanDelete(selectAllButton->isSelected());
    if (selectAllHandler) {
        // A copy: the handler may replace or drop the bar's handlers while it runs.
        auto handler = selectAllHandler;
        handler();
    }
}

void QVEditBar::deleteAction() {
    if (deleteHandler) {
        // Copied for the same reason as in selectAllAction.
        auto handler = deleteHandler;
        handler();
    }
}
