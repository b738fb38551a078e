/*
 * Uncovers a stack of action views behind a row as its content view is dragged left. The first
 * touch fixes the row, the begin test filters the direction, and panAction builds the stack and
 * then moves the content with the finger. Releasing snaps the row open or closed; the animation's
 * completion updates the cover and the editing flag and posts the matching notification. hasMenu,
 * menuView and currentCell carry the swipe from its Began call to the later ones. Touches on the
 * table are switched off when a snap starts and on again when it completes.
 */
#include "App/View/QVTableView.h"

#include <cmath>

#include "App/View/QVSwipeCell.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

void post(const char* name, const std::shared_ptr<QVTableView>& table) {
    NotificationCenter::defaultCenter().postNotificationName(name, table);
}

}  // namespace

// The wiring lives here and not in the constructor because it needs a weak pointer to the
// finished, shared table.
std::shared_ptr<QVTableView> QVTableView::create(CGRect frame, UITableViewStyle style) {
    auto table = std::make_shared<QVTableView>(frame, style);
    // The table owns pan, and pan keeps the callback; a strong capture would close a cycle and the
    // table would never be destroyed.
    std::weak_ptr<QVTableView> weak = table;
    table->pan = std::make_shared<UIPanGestureRecognizer>();
    table->pan->addTarget(weak, [weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) {
            self->panAction(static_cast<UIPanGestureRecognizer&>(recognizer));
        }
    });
    // Being the delegate is what brings the two gestureRecognizer overrides below into play for
    // this recognizer.
    table->pan->delegate = std::weak_ptr<UIGestureRecognizerDelegate>(table);
    table->addGestureRecognizer(table->pan);
    NotificationCenter::defaultCenter().addObserver(std::weak_ptr<void>(table), QVShowRootMenuNotification,
                                                    {}, [weak](const Notification&) {
                                                        if (auto self = weak.lock()) {
                                                            self->showRootMenuHandler();
                                                        }
                                                    });
    return table;
}

QVTableView::QVTableView(CGRect frame, UITableViewStyle style) : UITableView(frame, style) {}

QVTableView::~QVTableView() {
    // Removal goes by plain address, since no shared or weak pointer to the table can be obtained
    // any more during destruction.
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::string QVTableView::className() const {
    return "QVTableView";
}

void QVTableView::setBeEditing(bool editing) {
    beEditing_ = editing;
    // pan is null for a table made by the constructor alone; then just the flag changes.
    if (pan) {
        // While a row is open no second swipe can begin, so currentCell and menuView keep
        // describing the open row.
        pan->enabled = !editing;
    }
}

bool QVTableView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Recognizers other than the row's own, such as the one that scrolls, are not restricted here.
    if (!pan || &recognizer != pan.get()) {
        return true;
    }
    CGPoint translation = pan->translationInView(pan->view().get());
    if (translation.x >= 0) {
        return false;
    }
    // The test is strict: a translation of (-10, 4) begins a swipe, while (-10, 10) is refused and
    // so is any x of 0 or more.
    return std::fabs(translation.y) < std::fabs(translation.x);
}

bool QVTableView::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
    if (pan && &recognizer == pan.get()) {
        // Stored in the coordinates of the recognizer's view, the table itself, which is the
        // system indexPathForRowAtPoint works in.
        oriPoint = touch.locationInView(recognizer.view().get());
    }
    return true;
}

void QVTableView::panAction(UIPanGestureRecognizer& recognizer) {
    if (!oriPoint) {
        return;
    }
    // Looked up from the first touch, not the finger's present place, so drifting over a
    // neighbouring row does not change the row being swiped.
    auto row = indexPathForRowAtPoint(*oriPoint);
    if (!row) {
        return;
    }
    UIGestureRecognizerState state = recognizer.state();
    if (state == UIGestureRecognizerState::Began) {
        auto source = menuDataSource.lock();
        std::vector<UIViewPtr> views =
            source ? source->menuForRowAtIndexPath(*this, *row) : std::vector<UIViewPtr>{};
        if (views.empty()) {
            // Clearing the flag makes the rest of this drag end at the hasMenu test further down.
            hasMenu = false;
            return;
        }
        hasMenu = true;
        auto cell = cellForRowAtIndexPath(*row);
        if (!cell) {
            return;
        }
        // The stack of an earlier swipe may still sit in another cell or in this one.
        if (menuView) {
            menuView->removeFromSuperview();
        }
        menuView = makeMenuView(views, cell->frame().size.height);
        CGSize stack = menuView->frame().size;
        // Aligned to the right edge: in a cell 375 wide a stack of 105 starts at x = 270.
        menuView->setFrame(CGRectMake(cell->frame().size.width - stack.width, 0, stack.width, stack.height));
        // Index 0 places the stack behind the content view, which hides it until it is moved
        // aside.
        cell->insertSubview(menuView, 0);
        currentCell = cell;
        deselectRowAtIndexPath(*row, false);
        // The row follows the finger from the first change on; the translation so far is kept for it.
        return;
    }
    if (!hasMenu || !currentCell || !menuView) {
        return;
    }
    double stackWidth = menuView->frame().size.width;
    const auto& content = currentCell->contentView();
    if (state == UIGestureRecognizerState::Ended || state == UIGestureRecognizerState::Cancelled) {
        // Touches stay off until the completion of whichever animation follows; both completions
        // turn them on again.
        setUserInteractionEnabled(false);
        // Half the stack decides: with a width of 105 the limit is 52.5, so content at -52 closes
        // and at -53 opens.
        if (std::fabs(content->frame().origin.x) < stackWidth / 2) {
            closeWithAnimation();
        } else {
            openWithAnimation();
        }
        return;
    }
    // The translation is the movement since the previous call, added to where the content is now:
    // content at -30 and a translation of -10 give -40. The result is then held between
    // -stackWidth and 0, so -120 becomes -105.
    double x = recognizer.translationInView(recognizer.view().get()).x + content->frame().origin.x;
    if (x > 0) {
        x = 0;
    }
    if (std::fabs(x) > stackWidth) {
        x = -stackWidth;
    }
    shiftContent(x);
    // Without this reset the movement already applied would be added again on the next call.
    recognizer.setTranslation(CGPoint{0, 0}, recognizer.view().get());
}

void QVTableView::shiftContent(double x) {
    // No cell is set before the first swipe, yet cancel and the side menu may close at any time.
    if (!currentCell) {
        return;
    }
    const auto& content = currentCell->contentView();
    CGRect frame = content->frame();
    frame.origin.x = x;
    content->setFrame(frame);
}

void QVTableView::cancel() {
    closeWithAnimation();
}

void QVTableView::showRootMenuHandler() {
    closeWithAnimation();
}

void QVTableView::reset() {
    if (coverView) {
        coverView->removeFromSuperview();
    }
    setBeEditing(false);
    post(QVSwipeCellEditingEndedNotification, std::static_pointer_cast<QVTableView>(shared_from_this()));
}

UIViewPtr QVTableView::makeMenuView(const std::vector<UIViewPtr>& views, double height) {
    auto stack = std::make_shared<UIView>(CGRectMake(0, 0, kMenuWidth, height));
    stack->setBackgroundColor(UIColor::colorWithHexString("#444444"));
    // Three views in a row 180 high get 60 each; the empty case avoids a division by zero.
    double share = views.empty() ? height : height / static_cast<double>(views.size());
    double y = 0;
    for (size_t i = 0; i < views.size(); ++i) {
        const auto& view = views[i];
        view->setFrame(CGRectMake(0, y, kMenuWidth, share));
        stack->addSubview(view);
        // The next top follows the height the view reports after setFrame, not the share itself.
        y += view->frame().size.height;
        // A single view gets no line. With two views in a height of 120 the lines start at 59.5
        // and 119.5, each centred on the lower edge of its view.
        if (views.size() >= 2 && i < 2) {
            auto separator = std::make_shared<UIView>(CGRectMake(0, y - 0.5, kMenuWidth, 1));
            separator->setBackgroundColor(UIColor::colorWithWhite(1, 0.1));
            stack->addSubview(separator);
        }
    }
    return stack;
}

void QVTableView::openWithAnimation() {
    std::weak_ptr<QVTableView> weak = std::static_pointer_cast<QVTableView>(shared_from_this());
    double stackWidth = menuView ? menuView->frame().size.width : 0;
    UIView::animateWithDuration(
        kAnimationDuration,
        [weak, stackWidth] {
            if (auto self = weak.lock()) {
                self->shiftContent(-stackWidth);
            }
        },
        [weak](bool) {
            auto self = weak.lock();
            if (self) {
                // The cover goes in before touches are allowed again, so the first tap after
                // opening already meets it.
                self->addCoverView();
                self->setUserInteractionEnabled(true);
                self->setBeEditing(true);
            }
            // Posted outside the test above: if the table was destroyed during the animation,
            // observers still get the notification, with a null table.
            post(QVSwipeCellEditingBeganNotification, self);
        });
}

// Shared by short drags, cancel, the side menu and taps on the cover. It does not ask whether a
// row is open: with none, nothing moves but the ended notification is still posted after the
// animation.
void QVTableView::closeWithAnimation() {
    setUserInteractionEnabled(false);
    std::weak_ptr<QVTableView> weak = std::static_pointer_cast<QVTableView>(shared_from_this());
    UIView::animateWithDuration(
        kAnimationDuration,
        [weak] {
            if (auto self = weak.lock()) {
                self->shiftContent(0);
            }
        },
        [weak](bool) {
            auto self = weak.lock();
            if (self) {
                if (self->menuView) {
                    self->menuView->removeFromSuperview();
                }
                if (self->coverView) {
                    self->coverView->removeFromSuperview();
                }
                self->setUserInteractionEnabled(true);
                self->setBeEditing(false);
            }
            post(QVSwipeCellEditingEndedNotification, self);
        });
}

void QVTableView::addCoverView() {
    // A scrolled table's bounds start at its content offset, so the cover lands on the part now
    // visible.
    auto cover = std::make_shared<QVTableCoverView>(bounds());
    cover->setBackgroundColor(UIColor::clearColor());
    if (menuView) {
        // Touches pass where the open stack lies, taken in the cover's own coordinates (the cover spans
        // the table's visible part): a fixed allowance for the bars would hold for one placement of the
        // table only, and screens place it under the bars in more than one way.
        CGRect area = menuView->convertRectToView(menuView->bounds(), this);
        // From content to cover coordinates: with the table scrolled to y = 400, a stack at 520
        // lies at 120 in the cover.
        area.origin.x -= bounds().origin.x;
        area.origin.y -= bounds().origin.y;
        cover->unContainedArea = area;
    }
    // The table holds the cover and the cover holds this handler, so the capture must be weak.
    std::weak_ptr<QVTableView> weak = std::static_pointer_cast<QVTableView>(shared_from_this());
    cover->clickHandler = [weak] {
        if (auto self = weak.lock()) {
            self->closeWithAnimation();
        }
    };
    coverView = cover;
    addSubview(cover);
}
