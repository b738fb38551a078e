/*
 * Moves the overlay between shown and hidden: show and hide switch showing_ and raise generation_
 * at once, while the alpha may follow in a fade. Both the plain and the fading hide end in
 * finishHiding, which hides the view and may detach it. Delayed hides are timers that later call
 * the ordinary hide. Layout sizes the panel from the mode and the texts, and the text of each HUD
 * that starts to hide goes into one list shared by all HUDs.
 */
#include "platform/uikit/MBProgressHUD.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/MBProgressHUDHistory.h"

// Starts hidden and transparent. The panel gets its parts here but joins the HUD only in show or
// layoutSubviews. A null view gives an empty frame.
MBProgressHUD::MBProgressHUD(const std::shared_ptr<UIView>& view)
    : UIView(view ? view->bounds() : CGRectZero),
      bezel_(std::make_shared<UIView>()),
      indicator_(std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge)),
      label_(std::make_shared<UILabel>()),
      detailsLabel_(std::make_shared<UILabel>()) {
    autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    // Dark enough that no text under the box reads through it beside its own.
    bezel_->setBackgroundColor(UIColor::colorWithWhite(0, 0.9));
    bezel_->layer()->cornerRadius = 10;
    label_->setFont(UIFont::boldSystemFontOfSize(16));
    label_->setTextColor(UIColor::whiteColor());
    label_->textAlignment = NSTextAlignment::Center;
    detailsLabel_->setFont(UIFont::boldSystemFontOfSize(12));
    detailsLabel_->setTextColor(UIColor::whiteColor());
    detailsLabel_->textAlignment = NSTextAlignment::Center;
    detailsLabel_->setNumberOfLines(0);
    for (const auto& part :
         {std::static_pointer_cast<UIView>(indicator_), std::static_pointer_cast<UIView>(label_),
          std::static_pointer_cast<UIView>(detailsLabel_)}) {
        bezel_->addSubview(part);
    }
    indicator_->startAnimating();
    setAlpha(0);
    setHidden(true);
}

MBProgressHUD::~MBProgressHUD() {
    // The timers hold the HUD weakly, so a late one would find nothing to hide; invalidating them
    // ends the wait early.
    for (const auto& timer : delayedHides_) {
        timer->invalidate();
    }
}

std::shared_ptr<MBProgressHUD> MBProgressHUD::showHUDAddedTo(const std::shared_ptr<UIView>& view,
                                                             bool animated) {
    // Each call makes another HUD, even if the view already has one.
    auto hud = std::make_shared<MBProgressHUD>(view);
    hud->removeFromSuperViewOnHide = true;
    if (view) {
        view->addSubview(hud);
    }
    hud->show(animated);
    return hud;
}

std::vector<std::shared_ptr<MBProgressHUD>> MBProgressHUD::allHUDsForView(
    const std::shared_ptr<UIView>& view) {
    std::vector<std::shared_ptr<MBProgressHUD>> huds;
    if (!view) {
        return huds;
    }
    // Later subviews lie on top, so walking backwards puts the topmost HUD first, which HUDForView
    // relies on. A HUD still fading out is still a subview and is listed too.
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hud = std::dynamic_pointer_cast<MBProgressHUD>(*it)) {
            huds.push_back(hud);
        }
    }
    return huds;
}

std::shared_ptr<MBProgressHUD> MBProgressHUD::HUDForView(const std::shared_ptr<UIView>& view) {
    auto huds = allHUDsForView(view);
    return huds.empty() ? nullptr : huds.front();
}

// True means that a HUD was found; if it was already hiding, the call to hide changes nothing.
bool MBProgressHUD::hideHUDForView(const std::shared_ptr<UIView>& view, bool animated) {
    auto hud = HUDForView(view);
    if (!hud) {
        return false;
    }
    hud->removeFromSuperViewOnHide = true;
    hud->hide(animated);
    return true;
}

size_t MBProgressHUD::hideAllHUDsForView(const std::shared_ptr<UIView>& view, bool animated) {
    // This separate list holds the HUDs strongly, so they can leave the view's subviews during the
    // loop without upsetting it.
    auto huds = allHUDsForView(view);
    for (const auto& hud : huds) {
        hud->removeFromSuperViewOnHide = true;
        hud->hide(animated);
    }
    return huds.size();
}

void MBProgressHUD::setMode(MBProgressHUDMode mode) {
    mode_ = mode;
    // The spinner is shown or hidden in layoutSubviews, so a new mode takes effect only with a
    // layout pass.
    setNeedsLayout();
}

void MBProgressHUD::show(bool animated) {
    // Outdates the completion of any fade out still running, which would otherwise hide the HUD
    // again.
    ++generation_;
    showing_ = true;
    if (!bezel_->superview()) {
        addSubview(bezel_);
    }
    setHidden(false);
    if (animated) {
        setAlpha(0);
        UIView::animateWithDuration(kAnimationDuration, [this] { setAlpha(1); });
    } else {
        setAlpha(1);
    }
    setNeedsLayout();
}

namespace {

std::vector<std::string>& hiddenHUDTexts() {
    static std::vector<std::string> texts;
    return texts;
}

}  // namespace

// The exchange leaves an empty list behind, so each text is handed out once.
std::vector<std::string> takeHiddenHUDTexts() {
    return std::exchange(hiddenHUDTexts(), {});
}

void MBProgressHUD::hide(bool animated) {
    // A repeated hide stops here, so one showing records its text once and starts one fade.
    if (!showing_) {
        return;
    }
    showing_ = false;
    // Bounded, for a process where nobody takes them.
    if (hiddenHUDTexts().size() >= 64) {
        // At 64 entries the oldest makes room for the new one.
        hiddenHUDTexts().erase(hiddenHUDTexts().begin());
    }
    hiddenHUDTexts().push_back(label_->text());
    // Remembered for the completion below. If show, hide and show again raise the count from 0 to
    // 1, 2 and 3, the fade out remembers 2, finds 3 and leaves the HUD alone.
    unsigned generation = ++generation_;
    if (!animated) {
        finishHiding();
        return;
    }
    std::weak_ptr<UIView> weak = weak_from_this();
    UIView::animateWithDuration(
        kAnimationDuration, [this] { setAlpha(0); },
        [weak, generation](bool) {
            auto self = std::static_pointer_cast<MBProgressHUD>(weak.lock());
            if (self && self->generation_ == generation) {
                self->finishHiding();
            }
        });
}

void MBProgressHUD::hide(bool animated, double delay) {
    std::weak_ptr<UIView> weak = weak_from_this();
    // The timer hides whatever showing is current when it fires, not necessarily the one it was
    // set for.
    auto timer = RunLoop::main().performAfter(delay, [weak, animated] {
        if (auto self = std::static_pointer_cast<MBProgressHUD>(weak.lock())) {
            self->hide(animated);
        }
    });
    // Drops timers that are no longer valid, so a HUD that is reused does not collect them.
    delayedHides_.erase(
        std::remove_if(delayedHides_.begin(), delayedHides_.end(),
                       [](const std::shared_ptr<Timer>& pending) { return !pending->isValid(); }),
        delayedHides_.end());
    delayedHides_.push_back(std::move(timer));
}

void MBProgressHUD::finishHiding() {
    // Leaving the superview may drop the last other reference, so this one keeps the HUD alive
    // until the function returns.
    auto keepAlive = shared_from_this();
    setAlpha(0);
    setHidden(true);
    if (removeFromSuperViewOnHide) {
        removeFromSuperview();
    }
}

void MBProgressHUD::layoutSubviews() {
    if (auto parent = superview()) {
        setFrame(parent->bounds());
    }
    CGSize size = bounds().size;
    // Leaves a margin inside and outside the panel on both sides: in a width of 320 the text gets
    // at most 240, the panel is then 280 wide and 20 stays free at each side.
    double maxWidth = std::max(0.0, size.width - 4 * kMargin);
    bool spinner = mode_ == MBProgressHUDMode::Indeterminate;
    indicator_->setHidden(!spinner);
    CGSize indicator = spinner ? indicator_->intrinsicContentSize() : CGSize{};
    CGSize label = label_->text().empty() ? CGSize{} : label_->sizeThatFits({maxWidth, HUGE_VAL});
    CGSize details =
        detailsLabel_->text().empty() ? CGSize{} : detailsLabel_->sizeThatFits({maxWidth, HUGE_VAL});
    label.width = std::min(label.width, maxWidth);
    details.width = std::min(details.width, maxWidth);
    double width = std::max({indicator.width, label.width, details.width}) + 2 * kMargin;
    double spacing = kMargin / 5;
    double height = 2 * kMargin;
    int parts = 0;
    for (const CGSize& part : {indicator, label, details}) {
        if (part.height > 0) {
            // Spacing goes only between parts that have a height. Parts 30 and 20 high with no
            // details give 40 + 30 + 20 + 4 = 94.
            height += part.height + (parts++ > 0 ? spacing : 0);
        }
    }
    bezel_->setFrame(CGRectMake((size.width - width) / 2, (size.height - height) / 2, width, height));
    if (!bezel_->superview()) {
        addSubview(bezel_);
    }
    double y = kMargin;
    for (auto [view, part] : {std::pair<UIView*, CGSize>{indicator_.get(), indicator},
                              std::pair<UIView*, CGSize>{label_.get(), label},
                              std::pair<UIView*, CGSize>{detailsLabel_.get(), details}}) {
        // Centres each part across the panel; an absent one gets an empty frame and does not move
        // y.
        view->setFrame(CGRectMake((width - part.width) / 2, y, part.width, part.height));
        if (part.height > 0) {
            y += part.height + spacing;
        }
    }
}
