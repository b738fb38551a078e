/*
 * Shows a dimmed full-screen layer with a bubble that holds a prompt and a button.
 * showDislikePopupView builds the layer through initWithBlock, places the bubble above or below
 * the given rect and adds the layer to the app's window. A touch outside the bubble just closes
 * the layer; the button closes it and then runs the block.
 */
#include "Scenes/Feed/UI/QVDislikePopupView.h"

#include "App/AppDelegate.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr const char* kBubblePointingDown = "2-1 弹窗背景箭头向下";
constexpr const char* kBubblePointingUp = "2-1 弹窗背景箭头向上";

// Pins the same attribute of both views. The view must already be in the other's hierarchy,
// because the constraint is activated at once; it is returned so that its constant can be changed
// later.
NSLayoutConstraintPtr popupPin(const UIViewPtr& view, NSLayoutAttribute attribute, const UIViewPtr& other,
                               double constant) {
    auto constraint = NSLayoutConstraint::constraintWithItem(view, attribute, NSLayoutRelation::Equal, other,
                                                             attribute, 1, constant);
    constraint->setActive(true);
    return constraint;
}

}  // namespace

std::shared_ptr<QVDislikePopupView> QVDislikePopupView::initWithBlock(Block block) {
    auto screen = UIScreen::mainScreen().bounds().size;
    auto popup = std::make_shared<QVDislikePopupView>(CGRect{0, 0, screen.width, screen.height});
    popup->BtnBlock = std::move(block);
    // setupUI calls shared_from_this, so it has to wait until the shared_ptr exists.
    popup->setupUI();
    return popup;
}

void QVDislikePopupView::setupUI() {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The popup owns the recogniser and the button, so their actions hold it weakly to avoid a
    // cycle.
    std::weak_ptr<QVDislikePopupView> weak = std::static_pointer_cast<QVDislikePopupView>(shared_from_this());
    tap->addTarget([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) {
            self->onBgTouched();
        }
    });
    // Points at this but shares the popup's existing ownership count; a new shared_ptr made from
    // this alone would delete the popup a second time.
    tap->delegate = std::shared_ptr<UIGestureRecognizerDelegate>(weak.lock(), this);
    addGestureRecognizer(tap);

    auto picture = imageWithName(kBubblePointingDown);
    contentBgView = std::make_shared<UIImageView>(picture);
    auto frame = contentBgView->frame();
    frame.origin = CGPoint{0, 110};
    contentBgView->setFrame(frame);
    addSubview(contentBgView);
    // Image views ignore touches by default, and the button inside would then get none.
    contentBgView->setUserInteractionEnabled(true);

    descLb = std::make_shared<UILabel>();
    descLb->setText("不喜欢此类内容请点击");
    descLb->setTextColor(UIColor::colorWithHexString("F44343"));
    descLb->setFont(UIFont::systemFontOfSize(15));
    descLb->translatesAutoresizingMaskIntoConstraints = false;
    contentBgView->addSubview(descLb);
    popupPin(descLb, NSLayoutAttribute::Left, contentBgView, 12);
    // Kept, like buttonTop_, because the offset depends on which way the bubble's arrow points.
    descTop_ = popupPin(descLb, NSLayoutAttribute::Top, contentBgView, 15.5);

    dislikeBtn = UIButton::buttonWithType(UIButtonType::Custom);
    dislikeBtn->setBackgroundImage(imageWithName("2-1 弹窗按钮不喜欢"), UIControlStateNormal);
    dislikeBtn->setTitle("不感兴趣", UIControlStateNormal);
    dislikeBtn->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    dislikeBtn->setTitleColor(UIColor::colorWithHexString("FFFFFF"), UIControlStateNormal);
    dislikeBtn->translatesAutoresizingMaskIntoConstraints = false;
    contentBgView->addSubview(dislikeBtn);
    popupPin(dislikeBtn, NSLayoutAttribute::Right, contentBgView, -12);
    buttonTop_ = popupPin(dislikeBtn, NSLayoutAttribute::Top, contentBgView, 10.5);
    dislikeBtn->addAction(
        [weak](UIControl&) {
            // The locked pointer also keeps the popup alive while onBtnTouched runs, where leaving
            // the window may drop the last other reference before the block is called.
            if (auto self = weak.lock()) {
                self->onBtnTouched();
            }
        },
        UIControlEventTouchUpInside);
}

std::shared_ptr<QVDislikePopupView> QVDislikePopupView::showDislikePopupView(Block block, CGRect rect,
                                                                             bool isMoveDown) {
    auto popup = initWithBlock(std::move(block));
    auto& bubble = popup->contentBgView;
    auto frame = bubble->frame();
    double width = frame.size.width;
    double height = frame.size.height;
    double room = isMoveDown ? 100 : 60;
    // The bubble goes above the rect if more than room points stay free over it. With a bubble 50
    // high and room 60, a rect at y 300 leaves 250, so the bubble sits at 300 - 50 + 9 = 259 and
    // overlaps the rect's top by 9.
    if (room < rect.origin.y - height) {
        bubble->setImage(imageWithName(kBubblePointingDown));
        popup->buttonTop_->setConstant(10.5);
        popup->descTop_->setConstant(16);
        frame.origin.y = rect.origin.y - height + 9;
    } else {
        bubble->setImage(imageWithName(kBubblePointingUp));
        popup->buttonTop_->setConstant(15);
        popup->descTop_->setConstant(19);
        // For a rect at y 100 and 20 high with a bubble 50 high, 60 < 50 fails and y becomes 100 -
        // 50 + 20 + 50 = 120, the rect's lower edge.
        frame.origin.y = rect.origin.y - height + rect.size.height + 50;
    }
    // The bubble's right edge ends 4 points past the rect's left edge: a rect at x 320 and a
    // bubble 250 wide give x 74 and a right edge of 324.
    frame.origin.x = rect.origin.x - width + 4;
    bubble->setFrame(frame);
    auto delegate = AppDelegate::shared();
    // Without a window the popup is still returned, but it is not on screen.
    if (delegate && delegate->window) {
        delegate->window->addSubview(popup);
    }
    return popup;
}

void QVDislikePopupView::onBgTouched() {
    removeFromSuperview();
}

void QVDislikePopupView::onBtnTouched() {
    // The layer goes before the action runs, so the action sees the screen as the user will.
    removeFromSuperview();
    if (BtnBlock) {
        BtnBlock();
    }
}

// Lets the background tap see only touches outside the bubble; otherwise a tap on the prompt would
// close the layer.
bool QVDislikePopupView::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch& touch) {
    auto touched = touch.view();
    if (!touched) {
        return false;
    }
    if (!superview()) {
        return true;
    }
    // A view counts as its own descendant, so the bubble itself is excluded along with its label
    // and button.
    return !touched->isDescendantOfView(contentBgView.get());
}
