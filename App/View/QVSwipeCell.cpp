/*
 * Slides a row's top container left to uncover buttons behind it, by two means. While the finger
 * moves, panAction shifts the right-edge constraint through moveWith; on release showRightButtons
 * or hideRightButtons animates the container's centre, and a finished animation writes the end
 * place back into the constraint and changes state. How a drag is read depends on state, and its
 * reach on swipeWidth, which addButtons works out. setup has to run before any of these, since it
 * makes the containers and the constraint.
 */
#include "App/View/QVSwipeCell.h"

#include "App/View/QVCellSwipeButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/layout/MASConstraint.h"
#include "platform/uikit/pop/POPAnimator.h"
#include "platform/uikit/pop/POPBasicAnimation.h"
#include "platform/uikit/pop/POPSpringAnimation.h"

namespace {
// How far past its start a released drag must end for the cell to open (leftwards) or close (rightwards).
constexpr double kSwipeThreshold = 30;
}  // namespace

QVSwipeCell::QVSwipeCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {}

// shared_from_this needs an owning shared_ptr, so nothing that calls this may run in the
// constructor.
std::shared_ptr<QVSwipeCell> QVSwipeCell::self() {
    return std::static_pointer_cast<QVSwipeCell>(shared_from_this());
}

void QVSwipeCell::setup() {
    // Constraints name the content view by attribute: those hold it weakly, so no cycle runs through it.
    auto content = contentView();

    topContainerView = std::make_shared<UIView>();
    topContainerView->setBackgroundColor(UIColor::whiteColor());
    content->addSubview(topContainerView);
    mas_makeConstraints(topContainerView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content));
        make.bottom().equalTo(mas_bottom(content));
        make.width().equalTo(mas_width(content));
        // The width is tied to the content's, so changing this one offset slides the container
        // without resizing it.
        rightConstraint_ = make.right().equalTo(mas_right(content)).offset(0).constraint();
    });

    bottomContainerView = std::make_shared<UIView>();
    bottomContainerView->setBackgroundColor(UIColor::colorWithHexString("#444444"));
    content->addSubview(bottomContainerView);
    // Added second, so it would cover the top container unless sent back.
    content->sendSubviewToBack(bottomContainerView);
    mas_makeConstraints(bottomContainerView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(content));
        make.left().equalTo(mas_left(content));
        make.bottom().equalTo(mas_bottom(content));
        make.right().equalTo(mas_right(content));
    });

    pan = std::make_shared<UIPanGestureRecognizer>();
    // The cell owns the recognizer, so a strong pointer in its target would make a cycle.
    std::weak_ptr<QVSwipeCell> weak = self();
    pan->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto cell = weak.lock()) {
            cell->panAction(recognizer);
        }
    });
    pan->delegate = weak;
    addGestureRecognizer(pan);
}

void QVSwipeCell::setShowingBottomContainer(bool showing) {
    showingBottomContainer_ = showing;
    NotificationCenter::defaultCenter().postNotificationName(
        showing ? QVSwipeCellEditingBeganNotification : QVSwipeCellEditingEndedNotification, self());
}

void QVSwipeCell::moveWith(float offset) {
    rightConstraint_->setOffset(offset);
    layoutIfNeeded();
}

void QVSwipeCell::addButtons(const std::vector<std::shared_ptr<QVCellSwipeButton>>& buttons,
                             bool removeFlag) {
    if (removeFlag) {
        // A copy of the list, as removing a view changes the container's own.
        auto old = bottomContainerView->subviews();
        for (const auto& view : old) {
            view->removeFromSuperview();
        }
    }
    // With no buttons there is nothing to uncover, so the width the cell opens by stays as it was.
    if (buttons.empty()) {
        return;
    }
    for (const auto& button : buttons) {
        bottomContainerView->addSubview(button);
    }
    swipeWidth = 0;
    UIViewPtr container = bottomContainerView;
    auto pinVertically = [&](MASConstraintMaker& make, const std::shared_ptr<QVCellSwipeButton>& button) {
        make.top().equalTo(mas_top(container));
        make.bottom().equalTo(mas_bottom(container));
        // Taken from the frame, so a button needs its width set before it is passed in.
        make.width().equalTo(button->frame().size.width);
    };
    const auto& last = buttons.back();
    mas_makeConstraints(last, [&](MASConstraintMaker& make) {
        make.right().equalTo(mas_right(container)).offset(0);
        pinVertically(make, last);
    });
    std::shared_ptr<QVCellSwipeButton> previous = last;
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        const auto& button = *it;
        swipeWidth += static_cast<float>(button->frame().size.width);
        if (button == last) {
            continue;
        }
        mas_makeConstraints(button, [&](MASConstraintMaker& make) {
            make.right().equalTo(mas_left(previous)).offset(0);
            pinVertically(make, button);
        });
        previous = button;
    }
    // Two buttons 70 wide give 140 + 2 + 1 - 4 = 139.
    swipeWidth += static_cast<float>(buttons.size()) + 1 - 4;
}

// state changes only when the spring finishes, so a drag begun before then still follows the rules
// of the old state.
void QVSwipeCell::showRightButtons() {
    setShowingBottomContainer(true);
    pop_removeAllAnimations(*topContainerView);
    auto spring = POPSpringAnimation::animationWithPropertyNamed(kPOPViewCenter);
    // With a cell 320 wide and swipeWidth 139, the centre goes from 160 to 21.
    spring->toValue = CGPointMake(bounds().size.width * 0.5 - swipeWidth, bounds().size.height * 0.5);
    spring->springBounciness = 12;
    spring->springSpeed = 12;
    std::weak_ptr<QVSwipeCell> weak = self();
    // A show that a later show or hide replaced did not open the cell, so only a finished one counts.
    spring->completionBlock = [weak](POPAnimation&, bool finished) {
        auto cell = weak.lock();
        if (!cell || !finished) {
            return;
        }
        // Keep the constraint at the open place, so a later layout pass leaves the cell open.
        cell->rightConstraint_->setOffset(-cell->swipeWidth);
        cell->state = CellState::RightShown;
        if (auto listener = cell->delegate.lock()) {
            listener->swipeCellDidShowButtons(*cell);
        }
    };
    pop_addAnimation(topContainerView, spring, "show right");
    if (auto listener = delegate.lock()) {
        listener->swipeCellWillShowButtons(*this);
    }
}

// Also called for a cell that never opened, after a short or cancelled drag, so such a drag posts
// the ended notification too.
void QVSwipeCell::hideRightButtons() {
    setShowingBottomContainer(false);
    pop_removeAllAnimations(*topContainerView);
    auto basic = POPBasicAnimation::animationWithPropertyNamed(kPOPViewCenter);
    basic->toValue = CGPointMake(bounds().size.width * 0.5, bounds().size.height * 0.5);
    basic->duration = 0.3;
    std::weak_ptr<QVSwipeCell> weak = self();
    basic->completionBlock = [weak](POPAnimation&, bool finished) {
        auto cell = weak.lock();
        if (!cell || !finished) {
            return;
        }
        cell->rightConstraint_->setOffset(0);
        cell->state = CellState::Normal;
        if (auto listener = cell->delegate.lock()) {
            listener->swipeCellDidHideButtons(*cell);
        }
        cell->contentView()->layoutIfNeeded();
    };
    pop_addAnimation(topContainerView, basic, "hide right");
    if (auto listener = delegate.lock()) {
        listener->swipeCellWillHideButtons(*this);
    }
}

void QVSwipeCell::panAction(UIGestureRecognizer& recognizer) {
    if (!bShouldResponse) {
        return;
    }
    auto window = UIWindow::keyWindow();
    if (!window) {
        return;
    }
    // Listeners told below may drop the last other reference to the cell; this one lasts until the
    // method returns.
    auto keepAlive = self();
    CGPoint location = recognizer.locationInView(window.get());
    double x = location.x;
    if (auto* drag = dynamic_cast<UIPanGestureRecognizer*>(&recognizer)) {
        // Announced as soon as the finger heads left, not on release; the flag check keeps later
        // events of the drag from posting again.
        if (drag->velocityInView(this).x < 0 && !showingBottomContainer_) {
            setShowingBottomContainer(true);
        }
    }
    // On Began this still measures from the previous startPoint, which is replaced further down.
    double dx = x - startPoint.x;
    UIGestureRecognizerState phase = recognizer.state();

    if (state == CellState::Normal) {
        if (phase == UIGestureRecognizerState::Began) {
            bMoving = true;
            startPoint = location;
        } else if (phase == UIGestureRecognizerState::Ended) {
            bMoving = false;
            // A drag from 300 to 260 gives -40 and opens the cell; one from 300 to 280 gives -20
            // and slides it shut.
            if (dx < -kSwipeThreshold) {
                showRightButtons();
            } else {
                hideRightButtons();
            }
        } else if (phase == UIGestureRecognizerState::Cancelled) {
            bMoving = false;
            hideRightButtons();
        }
        // Outside the range from -swipeWidth to 0 the row stops following the finger.
        if (dx > 0 || dx < -swipeWidth) {
            return;
        }
        if (bMoving) {
            // Taken afresh instead of from dx, because Began has just moved startPoint; that event
            // then gives 0.
            moveWith(static_cast<float>(x - startPoint.x));
        }
        return;
    }

    if (phase == UIGestureRecognizerState::Began) {
        bMoving = true;
        startPoint = location;
    } else if (phase == UIGestureRecognizerState::Ended) {
        bMoving = false;
        // The open cell mirrors the rule: more than 30 to the right closes it, anything else
        // springs it back open.
        if (dx > kSwipeThreshold) {
            hideRightButtons();
        } else {
            showRightButtons();
        }
    } else if (phase == UIGestureRecognizerState::Cancelled) {
        bMoving = false;
        showRightButtons();
    }
    if (dx < 0 || dx > swipeWidth || !bMoving) {
        return;
    }
    // Starts from the open place: with swipeWidth 139, a drag of 50 to the right gives 50 - 139 =
    // -89.
    moveWith(static_cast<float>(x - startPoint.x - swipeWidth));
}

void QVSwipeCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    // Without setup there is neither container nor constraint to reset.
    if (!topContainerView) {
        return;
    }
    pop_removeAllAnimations(*topContainerView);
    rightConstraint_->setOffset(0);
}

bool QVSwipeCell::gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                                 UIGestureRecognizer& other) {
    (void)recognizer;
    (void)other;
    // Lets a scroll recognizer of the surrounding table work alongside this drag.
    return true;
}
