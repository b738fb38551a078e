/*
 * Keeps a tree of views with their geometry, and turns changes to it into layout, drawing and
 * animation requests. Parents own their subviews and children point back weakly, so walks up the
 * tree hold a strong pointer to the view they stand on. Setters note an animatable change before
 * they store the new value, and a change of size also resizes the subviews and asks for layout.
 * Changes to the tree or its constraints are told to LayoutEngine, which keeps solvers between
 * passes. Drawing requests gather in one list that a single posted pass empties, after laying out
 * the windows concerned.
 */
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/layout/LayoutEngine.h"

// The bounds start at origin 0, 0 whatever the frame's origin, and share its size.
UIView::UIView(CGRect frame) : frame_(frame), bounds_{{0, 0}, frame.size} {}

// A view gone may have been a constraint's item, or the parent that held other views in a tree.
UIView::~UIView() {
    LayoutEngine::structureChanged();
}

UIViewTranslatesFlag& UIViewTranslatesFlag::operator=(bool value) {
    // Setting the same value again costs nothing; a real change makes the kept layout systems out
    // of date.
    if (value != value_) {
        value_ = value;
        LayoutEngine::structureChanged();
    }
    return *this;
}

CGRect UIView::frame() const {
    if (CGAffineTransformIsIdentity(transform_)) {
        return frame_;
    }
    // The box is worked out around 0, 0 so that the transform turns about the middle, then moved
    // to the center. A 100 x 40 view centered at (50, 20) and given a quarter turn comes out as
    // (30, -30; 40 x 100).
    CGPoint middle = center();
    CGRect around = CGRectApplyAffineTransform(
        CGRectMake(-frame_.size.width / 2, -frame_.size.height / 2, frame_.size.width, frame_.size.height),
        transform_);
    return CGRectOffset(around, middle.x, middle.y);
}

const std::shared_ptr<CALayer>& UIView::layer() const {
    if (!layer_) {
        layer_ = layerClass();
        // A subclass may return null from layerClass and still gets a plain layer.
        if (!layer_) {
            layer_ = std::make_shared<CALayer>();
        }
        layer_->opacity = alpha_;
    }
    return layer_;
}

void UIView::animatedChange(const char* key) {
    // noteAnimatedChange uses layer_ directly, so the layer has to exist by then.
    layer();
    noteAnimatedChange(key);
}

void UIView::drawRect(const CGRect& rect) {
    (void)rect;
    // Reached when no override took the call. From here on displayIfNeeded and scheduleDisplay
    // return early for this view.
    drawsNothing_ = true;
}

// Other content modes stretch or place what was drawn; this one draws again at the new size.
void UIView::redrawIfResizingRedraws() {
    if (contentMode == UIViewContentMode::Redraw && !drawsNothing_) {
        setNeedsDisplay();
    }
}

void UIView::setNeedsDisplay() {
    ++displayRequests_;
    // The flag outlives a failed scheduling: a view outside a window keeps it, and moveToWindow
    // schedules the drawing later.
    needsDisplay_ = true;
    scheduleDisplay();
}

namespace {
// Views waiting for the display pass, and a token that lives as long as the pass is posted (a run loop
// reset that drops the pass drops the token too, so a new one gets posted).
std::vector<std::weak_ptr<UIView>>& waitingForDisplay() {
    static std::vector<std::weak_ptr<UIView>> views;
    return views;
}
std::weak_ptr<void>& postedDisplayPass() {
    static std::weak_ptr<void> token;
    return token;
}

void runDisplayPass() {
    // The list is taken out first, because layout and drawing can ask for display again and would
    // otherwise grow the vector being walked.
    auto views = std::move(waitingForDisplay());
    waitingForDisplay().clear();
    // Laid out first, so that drawing sees the final bounds.
    std::vector<std::shared_ptr<UIView>> roots;
    for (const auto& weak : views) {
        auto view = weak.lock();
        auto window = view ? view->window() : nullptr;
        // Many waiting views can share a window, which is laid out once in this pass.
        if (window && std::find(roots.begin(), roots.end(), window) == roots.end()) {
            roots.push_back(window);
            window->layoutIfNeeded();
        }
    }
    for (const auto& weak : views) {
        // The window is checked again because the layout above may have removed the view. A view
        // listed twice is drawn once, as the first drawing clears its request.
        if (auto view = weak.lock(); view && view->window()) {
            view->displayIfNeeded();
        }
    }
}
}  // namespace

void UIView::scheduleDisplay() {
    auto self = weak_from_this().lock();
    // There is no shared pointer to the view yet while it is being constructed, so a request made
    // there stays in needsDisplay_.
    if (!self || drawsNothing_ || !window()) {
        return;
    }
    waitingForDisplay().push_back(self);
    if (postedDisplayPass().expired()) {
        auto token = std::make_shared<int>(0);
        postedDisplayPass() = token;
        // The posted function owns the token, which expires when the run loop lets go of that
        // function. Until then further requests just join the list.
        RunLoop::main().post([token] { runDisplayPass(); });
    }
}

void UIView::displayIfNeeded() {
    if (!needsDisplay_ || drawsNothing_) {
        return;
    }
    // Cleared before drawing, so that a request made from within drawRect is kept.
    needsDisplay_ = false;
    if (bounds_.size.width <= 0 || bounds_.size.height <= 0) {
        return;
    }
    // Drawn in points at the screen's pixels, as the window's pictures are, so custom drawing keeps its
    // fine lines and edges rather than being blown up from one pixel per point.
    UIGraphicsBeginImageContextWithOptions(bounds_.size, isOpaque, UIScreen::mainScreen().scale());
    drawRect(bounds_);
    // The base drawRect sets the flag during the call. Checking it afterwards keeps a blank
    // picture from replacing contents the layer got some other way.
    if (!drawsNothing_) {
        layer()->contents = UIGraphicsGetImageFromCurrentImageContext();
    }
    UIGraphicsEndImageContext();
}

void UIView::setTransform(const CGAffineTransform& transform) {
    if (transform != transform_) {
        animatedChange("transform");
    }
    transform_ = transform;
}

CGPoint UIView::pointToSuperview(const CGPoint& point) const {
    // Without a transform this is a plain shift that also takes off the scroll offset: with the
    // frame at (10, 20) and the bounds origin at (0, 50), the point (5, 60) becomes (15, 30).
    if (CGAffineTransformIsIdentity(transform_)) {
        return {point.x + frame_.origin.x - bounds_.origin.x, point.y + frame_.origin.y - bounds_.origin.y};
    }
    // The transform works about the middle of the bounds, which lies on the center in the
    // superview.
    CGPoint fromMiddle{point.x - CGRectGetMidX(bounds_), point.y - CGRectGetMidY(bounds_)};
    CGPoint turned = CGPointApplyAffineTransform(fromMiddle, transform_);
    CGPoint middle = center();
    return {middle.x + turned.x, middle.y + turned.y};
}

CGPoint UIView::pointFromSuperview(const CGPoint& point) const {
    if (CGAffineTransformIsIdentity(transform_)) {
        return {point.x - frame_.origin.x + bounds_.origin.x, point.y - frame_.origin.y + bounds_.origin.y};
    }
    CGPoint middle = center();
    // The same steps as pointToSuperview in reverse: off the center, back through the inverse
    // transform, then onto the middle of the bounds.
    CGPoint local = CGPointApplyAffineTransform({point.x - middle.x, point.y - middle.y},
                                                CGAffineTransformInvert(transform_));
    return {local.x + CGRectGetMidX(bounds_), local.y + CGRectGetMidY(bounds_)};
}

void UIView::setFrame(const CGRect& frame) {
    // Compared with the stored, untransformed frame, not with the box that frame() returns for a
    // transformed view.
    if (frame.origin != frame_.origin) {
        animatedChange("position");
    }
    if (frame.size != frame_.size) {
        animatedChange("bounds");
    }
    CGSize oldSize = frame_.size;
    frame_ = frame;
    // A mere move stops here: subviews are placed relative to the bounds, so they need neither
    // resizing nor layout.
    if (oldSize != frame.size) {
        bounds_.size = frame.size;
        // The bounds already have the new size, so the old one is passed along for the subviews'
        // margins and sizes to be worked out from the difference.
        LayoutEngine::autoresizeSubviews(*this, oldSize);
        setNeedsLayout();
        redrawIfResizingRedraws();
    }
}

void UIView::setBounds(const CGRect& bounds) {
    if (bounds != bounds_) {
        animatedChange("bounds");
    }
    CGSize oldSize = bounds_.size;
    CGPoint oldCenter = center();
    bounds_ = bounds;
    if (oldSize != bounds.size) {
        // The view grows or shrinks about its center: a frame of (10, 10; 100 x 50) given bounds
        // of 60 x 50 keeps the center (60, 35) and becomes (30, 10; 60 x 50). A change of the
        // bounds origin alone, as in scrolling, leaves the frame as it is.
        frame_ = CGRectMake(oldCenter.x - bounds.size.width / 2, oldCenter.y - bounds.size.height / 2,
                            bounds.size.width, bounds.size.height);
        LayoutEngine::autoresizeSubviews(*this, oldSize);
        setNeedsLayout();
        redrawIfResizingRedraws();
    }
}

void UIView::setCenter(const CGPoint& center) {
    // Goes through the virtual setFrame, so subclasses that override it see the move too. The size
    // stays the same, hence no layout.
    setFrame(CGRectMake(center.x - frame_.size.width / 2, center.y - frame_.size.height / 2,
                        frame_.size.width, frame_.size.height));
}

void UIView::setAlpha(double alpha) {
    // Clamped before the comparison: setting 1.5 on a view at 1 is no change and starts no
    // animation.
    if (std::clamp(alpha, 0.0, 1.0) != alpha_) {
        animatedChange("opacity");
    }
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    layer()->opacity = alpha_;
}

void UIView::setBackgroundColor(UIColorPtr color) {
    // Colors are not compared, so setting the same one inside an animations block still counts as
    // a change.
    animatedChange("backgroundColor");
    backgroundColor_ = std::move(color);
}

// The nearest window going up, which is the view itself when it is one. The holder keeps each
// parent alive while the raw pointer looks at it.
std::shared_ptr<UIWindow> UIView::window() const {
    const UIView* view = this;
    std::shared_ptr<UIView> holder;
    while (view) {
        if (auto window = dynamic_cast<const UIWindow*>(view)) {
            return std::static_pointer_cast<UIWindow>(const_cast<UIWindow*>(window)->shared_from_this());
        }
        holder = view->superview();
        view = holder.get();
    }
    return nullptr;
}

void UIView::moveToWindow(const std::shared_ptr<UIWindow>& window) {
    willMoveToWindow(window);
    // A copy is walked, since the hooks may add or remove subviews. A view's didMoveToWindow comes
    // after those of its subviews. The superview links must already be in their new state, because
    // scheduleDisplay looks up the window through them.
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(subviews_)) {
        subview->moveToWindow(window);
    }
    didMoveToWindow();
    if (window && needsDisplay_) {
        scheduleDisplay();
    }
}

// Takes the view out of the list and no more: its superview pointer and the hooks are left to the
// callers, which lets the insert methods use this for reordering.
void UIView::detachSubview(const std::shared_ptr<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) {
        subviews_.erase(it);
        LayoutEngine::structureChanged();
    }
}

void UIView::attachSubview(const std::shared_ptr<UIView>& view, size_t index) {
    // Adding a view to itself or to one of its own descendants would close a loop, and the walks
    // up the tree would not end.
    if (!view || view.get() == this || isDescendantOfView(view.get())) {
        return;
    }
    auto self = shared_from_this();
    auto oldSuperview = view->superview();
    if (oldSuperview.get() == this) {
        detachSubview(view);
        // The index is capped after the view has been taken out. With three subviews, adding the
        // first one again passes 3, which becomes 2, the new end. Moving within one parent calls
        // no hooks.
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
        LayoutEngine::structureChanged();
        return;
    }
    // Both windows are looked up before the links change, as the comparison below needs the old
    // one.
    auto oldWindow = view->window();
    auto newWindow = window();
    if (oldWindow && oldWindow != newWindow) {
        // Editing ends while the view is still in its old window.
        view->endEditing(true);
    }
    view->willMoveToSuperview(self);
    if (oldSuperview) {
        oldSuperview->willRemoveSubview(view);
        oldSuperview->detachSubview(view);
    }
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
    // This has to come before moveToWindow, whose hooks and display requests find the window
    // through the superview.
    view->superview_ = self;
    LayoutEngine::structureChanged();
    // Its tree's layout is now its new root's.
    view->layoutSystem_.reset();
    if (oldWindow != newWindow) {
        view->moveToWindow(newWindow);
    }
    view->didMoveToSuperview();
    didAddSubview(view);
    setNeedsLayout();
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    attachSubview(view, subviews_.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, size_t index) {
    attachSubview(view, index);
}

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    if (view == sibling) {
        return;
    }
    // Taken out first so that the sibling's index no longer counts the view. Putting A above B in
    // A, B, C leaves B, C with B at 0, and inserting at 1 gives B, A, C; without this step the
    // result would be B, C, A. The superview pointer stays, so attachSubview treats it as a
    // reorder.
    if (view && view->superview().get() == this) {
        detachSubview(view);
    }
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that is not a subview here puts the view in front of the others.
    attachSubview(view, it == subviews_.end() ? subviews_.size() : (it - subviews_.begin()) + 1);
}

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    if (view == sibling) {
        return;
    }
    if (view && view->superview().get() == this) {
        detachSubview(view);
    }
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown sibling puts the view at the back. Otherwise it takes the sibling's index and
    // pushes the sibling one up: A below C in A, B, C gives B, A, C.
    attachSubview(view, it == subviews_.end() ? 0 : it - subviews_.begin());
}

void UIView::removeFromSuperview() {
    auto parent = superview();
    if (!parent) {
        return;
    }
    // The parent's list may hold the last strong pointer, so the view keeps itself alive until the
    // hooks have run.
    auto self = shared_from_this();
    // Found while the link still stands; after the removal the old tree could no longer be reached
    // from here.
    auto oldRoot = parent->rootView();
    bool hadWindow = window() != nullptr;
    // A first responder that leaves the window takes its keyboard with it, as on the phone.
    if (hadWindow) {
        endEditing(true);
    }
    willMoveToSuperview(nullptr);
    parent->willRemoveSubview(self);
    parent->detachSubview(self);
    superview_.reset();
    if (hadWindow) {
        moveToWindow(nullptr);
    }
    // Constraints that tie this tree to views outside it no longer apply.
    LayoutEngine::dropConstraintsCrossing(*self, *oldRoot);
    didMoveToSuperview();
    parent->setNeedsLayout();
}

// The end of the list is the front, as hitTest searches from there. A view that is not a subview
// here is ignored.
void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) {
        subviews_.erase(it);
        subviews_.push_back(view);
        LayoutEngine::structureChanged();
    }
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) {
        subviews_.erase(it);
        subviews_.insert(subviews_.begin(), view);
        LayoutEngine::structureChanged();
    }
}

// A view counts as its own descendant; attachSubview and endEditing rely on that. A null view
// gives false.
bool UIView::isDescendantOfView(const UIView* view) const {
    const UIView* current = this;
    std::shared_ptr<UIView> holder;
    while (current) {
        if (current == view) {
            return true;
        }
        holder = current->superview();
        current = holder.get();
    }
    return false;
}

// Searches depth first and starts with the view itself. Tags are 0 by default, so looking for 0
// finds the first untagged view.
std::shared_ptr<UIView> UIView::viewWithTag(long wanted) {
    if (tag == wanted) {
        return shared_from_this();
    }
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(wanted)) {
            return found;
        }
    }
    return nullptr;
}

std::shared_ptr<UIView> UIView::hitTest(const CGPoint& point) {
    // A refusal here covers the whole subtree, so a subview that sticks out of these bounds gets
    // no touches in the part outside. An alpha of exactly 0.01 still takes them.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || touchBlockingAnimations_ > 0 ||
        !pointInside(point)) {
        return nullptr;
    }
    // From front to back, so that where subviews overlap the one in front wins. If none takes the
    // point, the view itself does.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& subview = *it;
        if (auto hit = subview->hitTest(subview->pointFromSuperview(point))) {
            return hit;
        }
    }
    return shared_from_this();
}

bool UIView::pointInside(const CGPoint& point) const {
    // The point is in bounds coordinates, which move with the bounds origin in a scrolled view.
    return CGRectContainsPoint(bounds_, point);
}

namespace {
// The point in the coordinates of the tree's root.
CGPoint toRoot(const UIView* view, CGPoint point) {
    std::shared_ptr<UIView> holder;
    while (view) {
        auto parent = view->superview();
        // The root's own frame is left out, so the result is in the root's bounds coordinates.
        if (!parent) {
            break;
        }
        point = view->pointToSuperview(point);
        holder = parent;
        view = holder.get();
    }
    return point;
}

CGPoint fromRoot(const UIView* view, CGPoint point) {
    std::vector<std::shared_ptr<UIView>> chain;
    // Collects the views from this one up to just below the root. For the root the chain is empty
    // and the point stays unchanged.
    for (auto current = view->superview() ? const_cast<UIView*>(view)->shared_from_this() : nullptr;
         current && current->superview(); current = current->superview()) {
        chain.push_back(current);
    }
    // Walked from the outermost view inward, since each step needs the point in its superview's
    // coordinates.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        point = (*it)->pointFromSuperview(point);
    }
    return point;
}

// Whether a view on the way from `view` up to its root (the root itself aside) carries a transform.
bool isTransformed(const UIView* view) {
    std::shared_ptr<UIView> holder;
    // A null view stands for root coordinates and counts as untransformed.
    while (view) {
        holder = view->superview();
        if (!holder) {
            return false;
        }
        if (!CGAffineTransformIsIdentity(view->transform())) {
            return true;
        }
        view = holder.get();
    }
    return false;
}

}  // namespace

CGPoint UIView::convertPointToView(const CGPoint& point, const UIView* view) const {
    // The root's coordinates are the meeting point, so both views should be in the same tree.
    CGPoint root = toRoot(this, point);
    return view ? fromRoot(view, root) : root;
}

CGPoint UIView::convertPointFromView(const CGPoint& point, const UIView* view) const {
    CGPoint root = view ? toRoot(view, point) : point;
    return fromRoot(this, root);
}

// A transformed rectangle comes back as the upright box around it.
CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
    // Without transforms a conversion only shifts, so mapping the origin is enough and the size
    // carries over exactly.
    if (!isTransformed(this) && !isTransformed(view)) {
        return {convertPointToView(rect.origin, view), rect.size};
    }
    return boundingBoxOfMappedCorners(rect, [&](const CGPoint& p) { return convertPointToView(p, view); });
}

CGRect UIView::convertRectFromView(const CGRect& rect, const UIView* view) const {
    if (!isTransformed(this) && !isTransformed(view)) {
        return {convertPointFromView(rect.origin, view), rect.size};
    }
    return boundingBoxOfMappedCorners(rect, [&](const CGPoint& p) { return convertPointFromView(p, view); });
}

std::shared_ptr<UIView> UIView::rootView() {
    auto view = shared_from_this();
    while (auto parent = view->superview()) {
        view = parent;
    }
    return view;
}

void UIView::setNeedsLayout() {
    needsLayout_ = true;
    // The flag is this view's own request; the branch above is marked so that a pass coming down
    // from the root finds its way here.
    LayoutEngine::markBranch(*this);
    LayoutEngine::scheduleLayout(*this);
}

void UIView::layoutSubviewsNow() {
    // Cleared first, so that a request made during layoutSubviews survives for another pass.
    needsLayout_ = false;
    if (auto controller = owningViewController()) {
        controller->adjustScrollViewInsets();
    }
    layoutSubviews();
    // Looked up again, as the controller is held weakly and layoutSubviews may have changed
    // things.
    if (auto controller = owningViewController()) {
        controller->viewDidLayoutSubviews();
    }
}

void UIView::layoutIfNeeded() {
    LayoutEngine::layoutIfNeeded(*rootView());
}

CGSize UIView::sizeThatFits(const CGSize& size) const {
    CGSize intrinsic = intrinsicContentSize();
    if (intrinsic.width < 0 && intrinsic.height < 0) {
        (void)size;
        return frame_.size;
    }
    // A negative value means no natural size on that axis, which then keeps its present one: a 100
    // x 40 view with an intrinsic size of (-1, 20) gives 100 x 20.
    return {intrinsic.width < 0 ? frame_.size.width : intrinsic.width,
            intrinsic.height < 0 ? frame_.size.height : intrinsic.height};
}

void UIView::sizeToFit() {
    CGSize fitted = sizeThatFits(frame_.size);
    setFrame({frame_.origin, fitted});
}

CGSize UIView::systemLayoutSizeFittingSize(const CGSize& target, UILayoutPriority horizontalPriority,
                                           UILayoutPriority verticalPriority) {
    return LayoutEngine::fittingSize(*this, target, horizontalPriority, verticalPriority);
}

void UIView::addConstraint(const NSLayoutConstraintPtr& constraint) {
    // A constraint that is already active is left alone, so adding it twice stores it once.
    if (!constraint || constraint->active_) {
        return;
    }
    constraint->active_ = true;
    constraints_.push_back(constraint);
    LayoutEngine::structureChanged();
    setNeedsLayout();
}

void UIView::addConstraints(const std::vector<NSLayoutConstraintPtr>& constraints) {
    for (const auto& constraint : constraints) {
        addConstraint(constraint);
    }
}

void UIView::removeConstraint(const NSLayoutConstraintPtr& constraint) {
    auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
    // Works only on the view that holds the constraint; asked of another view, it leaves the
    // constraint active.
    if (it != constraints_.end()) {
        constraints_.erase(it);
        constraint->active_ = false;
        LayoutEngine::structureChanged();
        setNeedsLayout();
    }
}

UILayoutPriority UIView::contentHuggingPriority(UILayoutConstraintAxis axis) const {
    // One entry for each axis, indexed by the enum's value, which must therefore be 0 or 1.
    return hugging_[static_cast<int>(axis)];
}

void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    hugging_[static_cast<int>(axis)] = priority;
    setNeedsLayout();
}

UILayoutPriority UIView::contentCompressionResistancePriority(UILayoutConstraintAxis axis) const {
    return compression_[static_cast<int>(axis)];
}

void UIView::setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    compression_[static_cast<int>(axis)] = priority;
    setNeedsLayout();
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) {
        return;
    }
    // A recognizer belongs to one view at a time. The old view has to let go first, because its
    // removal resets view_ and would wipe out the new owner if done later.
    if (auto previous = recognizer->view(); previous && previous.get() != this) {
        previous->removeGestureRecognizer(recognizer);
    }
    if (std::find(gestures_.begin(), gestures_.end(), recognizer) == gestures_.end()) {
        gestures_.push_back(recognizer);
    }
    recognizer->view_ = shared_from_this();
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto it = std::find(gestures_.begin(), gestures_.end(), recognizer);
    if (it != gestures_.end()) {
        gestures_.erase(it);
        recognizer->view_.reset();
    }
}

void UIView::touchesBegan(const UITouchSet& touches) {
    // Passes the touches up one step at a time; an override that does not call this version ends
    // the climb.
    if (auto parent = superview()) {
        parent->touchesBegan(touches);
    }
}

void UIView::touchesMoved(const UITouchSet& touches) {
    if (auto parent = superview()) {
        parent->touchesMoved(touches);
    }
}

void UIView::touchesEnded(const UITouchSet& touches) {
    if (auto parent = superview()) {
        parent->touchesEnded(touches);
    }
}

void UIView::touchesCancelled(const UITouchSet& touches) {
    if (auto parent = superview()) {
        parent->touchesCancelled(touches);
    }
}

namespace {
std::string number(double value) {
    char buffer[32];
    // Six significant digits without trailing zeros: 100 prints as 100 and 0.5 as 0.5. The longest
    // results fit the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}
}  // namespace

void UIView::describe(std::string& out, int depth) const {
    // Two spaces for each level, then the name, the frame and whatever differs from the defaults,
    // as in "UIView (10 20; 100 x 40) tag=3 alpha=0.5". A transformed view shows the box around
    // it.
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += className();
    CGRect shown = frame();
    out += " (" + number(shown.origin.x) + " " + number(shown.origin.y) + "; " + number(shown.size.width) +
           " x " + number(shown.size.height) + ")";
    if (tag != 0) {
        out += " tag=" + std::to_string(tag);
    }
    if (hidden_) {
        out += " hidden";
    }
    if (alpha_ < 1) {
        out += " alpha=" + number(alpha_);
    }
    std::string text = debugText();
    if (!text.empty()) {
        out += " text=\"" + text + "\"";
    }
    std::string state = debugState();
    if (!state.empty()) {
        out += " " + state;
    }
    if (!accessibilityLabel.empty()) {
        out += " label=\"" + accessibilityLabel + "\"";
    }
    out += "\n";
    // Subviews follow from back to front, one level deeper, so the dump also shows the stacking
    // order.
    for (const auto& subview : subviews_) {
        subview->describe(out, depth + 1);
    }
}

std::string UIView::recursiveDescription() const {
    std::string out;
    describe(out, 0);
    return out;
}
