/*
 * Counts down on a dark square: create builds the square and its label, startChangeNum resets the
 * number and schedules a repeating one-second timer, and a tick calls changeNum. The timer's
 * callback holds the view weakly, so a running timer does not keep the view alive, and the
 * destructor ends it. create reads the given view's bounds for the position but does not add the
 * square to it.
 */
#include "Scenes/Comment/QVCommentTipSecondView.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVCommentTipSecondView> QVCommentTipSecondView::create(const UIView& view) {
    auto tip = std::make_shared<QVCommentTipSecondView>();
    tip->setFrame({{0, 0}, {130, 130}});
    auto area = view.bounds().size;
    tip->setCenter({area.width / 2, area.height / 2});
    tip->setBackgroundColor(UIColor::clearColor());
    tip->bgView = std::make_shared<UIView>();
    tip->bgView->setFrame(tip->bounds());
    tip->bgView->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    tip->bgView->layer()->cornerRadius = 5;
    tip->bgView->setClipsToBounds(true);
    tip->addSubview(tip->bgView);
    tip->promptLabel = std::make_shared<UILabel>();
    tip->promptLabel->setText(std::to_string(kStartCount));
    tip->promptLabel->setFont(UIFont::systemFontOfSize(72));
    tip->promptLabel->setTextColor(UIColor::whiteColor());
    tip->promptLabel->textAlignment = NSTextAlignment::Center;
    tip->promptLabel->setFrame({{0, 0}, {130, 72}});
    // bgView starts at (0, 0), so its centre (65, 65) also holds in the square's own coordinates;
    // the 72-point label then spans y 29 to 101.
    tip->promptLabel->setCenter(tip->bgView->center());
    tip->addSubview(tip->promptLabel);
    return tip;
}

QVCommentTipSecondView::~QVCommentTipSecondView() {
    stopChangeNum();
}

void QVCommentTipSecondView::startChangeNum() {
    countNum = kStartCount;
    promptLabel->setText(std::to_string(countNum));
    // shared_from_this needs the view to be owned by a shared_ptr, as create makes it.
    std::weak_ptr<QVCommentTipSecondView> weakSelf =
        std::static_pointer_cast<QVCommentTipSecondView>(shared_from_this());
    countTimer = RunLoop::main().scheduleTimer(1.0, true, [weakSelf](Timer&) {
        if (auto self = weakSelf.lock()) {
            self->changeNum();
        }
    });
}

void QVCommentTipSecondView::stopChangeNum() {
    if (countTimer) {
        countTimer->invalidate();
        countTimer.reset();
    }
}

void QVCommentTipSecondView::changeNum() {
    // From 1 the number goes to 0 and stays there; the timer keeps ticking until stopChangeNum.
    countNum = std::max(countNum - 1, 0);
    promptLabel->setText(std::to_string(countNum));
}
