/*
 * Shows a temporary strip on a controller's view and takes it away again. showMessage builds the
 * strip, places it below the navigation bar where needed and starts a timer; hideMessage ends it
 * early. A tap action is attached to the strip on screen, so addTapHandler comes after
 * showMessage.
 */
#include "Scenes/Feed/QVMessageHUD.h"

#include "App/View/UIImage+QV.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

QVMessageHUD& QVMessageHUD::shared() {
    // This instance lives until the process ends, which the timer and tap closures rely on, since
    // they capture a plain this.
    static QVMessageHUD hud;
    return hud;
}

void QVMessageHUD::setupMessageView(const std::string& text) {
    double width = UIScreen::mainScreen().bounds().size.width;
    auto font = UIFont::systemFontOfSize(15);
    // Reads the member style, so showMessage has to store the new style before calling this.
    if (style == QVMessageHUDStyle::Default) {
        strip_ = std::make_shared<UIView>(CGRect{0, 0, width, kHeight});
        strip_->setBackgroundColor(UIColor::colorWithHexString("#FCBD04", 0.8));
        label_ = std::make_shared<UILabel>(CGRect{0, 0, width, kHeight});
        label_->textAlignment = NSTextAlignment::Center;
    } else {
        strip_ = std::make_shared<UIView>(CGRect{0, 0, width, kNavigationHeight});
        strip_->setBackgroundColor(UIColor::colorWithHexString("#00a0e9", 0.8));
        auto icon =
            std::make_shared<UIImageView>(imageWithName("3-7直播_首页消息提醒预约 + Oval 289 Copy 2"));
        auto iconSize = icon->frame().size;
        // Puts the icon's left edge at 10: an icon 20 wide is centred at x 20 and spans 10 to 30.
        icon->setCenter({iconSize.width / 2 + 10, kNavigationHeight / 2});
        strip_->addSubview(icon);
        double iconRight = icon->frame().origin.x + iconSize.width;
        double lineHeight = font->lineHeight();
        // The label fills the space between icon and arrow. With the icon ending at 30 and a strip
        // 375 wide, it starts at 35 and is 375 - 35 - 44 = 296 wide, ending at 331 where the arrow
        // begins.
        label_ = std::make_shared<UILabel>(CGRect{iconRight + 5, (kNavigationHeight - lineHeight) / 2,
                                                  width - (iconRight + 5) - kNavigationHeight, lineHeight});
        label_->setBackgroundColor(UIColor::clearColor());
        auto arrow = std::make_shared<UIImageView>(
            imageWithName("3-7直播_首页消息提醒返回按钮 + Rectangle 16 + Path 41"));
        arrow->setFrame({width - kNavigationHeight, 0, kNavigationHeight, kNavigationHeight});
        strip_->addSubview(arrow);
    }
    label_->setFont(font);
    label_->setTextColor(UIColor::whiteColor());
    label_->setText(text);
    strip_->addSubview(label_);
}

void QVMessageHUD::showMessage(const std::string& text, QVMessageHUDStyle style,
                               UIViewController& controller) {
    // Recorded even when the check below turns the call away, so message can differ from the text
    // on the strip.
    message = text;
    if (strip_ && strip_->superview()) {
        return;
    }
    this->style = style;
    setupMessageView(text);
    double top = 0;
    if (auto navigation = dynamic_cast<UINavigationController*>(&controller)) {
        // The controller's own view contains the bar, so the strip starts at the bar's lower edge:
        // a bar at y 20 and 44 high gives 64.
        if (const auto& bar = navigation->navigationBar()) {
            top = bar->frame().origin.y + bar->frame().size.height;
        }
    } else if (auto navigation = controller.navigationController()) {
        // A bar that a page pushed over this one hides now comes back with it: the strip, which stays for
        // 3 s, goes below the bar whether or not it shows at this moment.
        const auto& bar = navigation->navigationBar();
        // By default a page's view reaches under a translucent bar but starts below an opaque one,
        // where a top of 0 is already right.
        if (bar && bar->translucent) {
            top = bar->frame().origin.y + bar->frame().size.height;
        }
    }
    auto frame = strip_->frame();
    frame.origin.y = top;
    strip_->setFrame(frame);
    controller.view()->addSubview(strip_);
    // The timer holds its own strip weakly, so it cannot remove a later one. If a strip is shown
    // at 0 s, hidden at 1 s and another shown at 2 s, the timer at 3 s leaves the second alone
    // until 5 s.
    std::weak_ptr<UIView> shown = strip_;
    DispatchQueue::main().after(kShowSeconds, [this, shown] {
        if (auto strip = shown.lock()) {
            strip->removeFromSuperview();
            if (strip_ == strip) {
                strip_ = nullptr;
            }
        }
    });
}

void QVMessageHUD::addTapHandler(std::function<void()> handler) {
    tapHandler = std::move(handler);
    if (!strip_) {
        return;
    }
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget([this](UIGestureRecognizer&) { handleTap(); });
    strip_->addGestureRecognizer(tap);
}

void QVMessageHUD::handleTap() {
    if (tapHandler) {
        tapHandler();
    }
}

void QVMessageHUD::hideMessage() {
    if (strip_) {
        strip_->removeFromSuperview();
    }
    strip_ = nullptr;
    label_ = nullptr;
    tapHandler = nullptr;
}
