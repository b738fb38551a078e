/*
 * The touch-up closure holds the button only weakly, so registering it on the button itself makes
 * no ownership cycle.
 */
#include "App/View/QVCellSwipeButton.h"

std::shared_ptr<QVCellSwipeButton> QVCellSwipeButton::create(float width) {
    auto button = std::make_shared<QVCellSwipeButton>();
    button->setFrame(CGRectMake(0, 0, width, 0));
    // Comes after make_shared because setup calls shared_from_this, which needs an owning
    // shared_ptr.
    button->setup();
    return button;
}

void QVCellSwipeButton::setup() {
    std::weak_ptr<QVCellSwipeButton> weak = std::static_pointer_cast<QVCellSwipeButton>(shared_from_this());
    addTarget(
        weak,
        [weak](UIControl&) {
            if (auto button = weak.lock()) {
                button->btnAction();
            }
        },
        UIControlEventTouchUpInside, "btnAction");
}

void QVCellSwipeButton::btnAction() {
    if (actionHandler) {
        actionHandler(cell.lock());
    }
}
