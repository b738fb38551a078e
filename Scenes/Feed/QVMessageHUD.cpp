#include "Scenes/Feed/QVMessageHUD.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

QVMessageHUD& QVMessageHUD::shared() {
    static QVMessageHUD hud;
    return hud;
}

void QVMessageHUD::showMessage(const std::string& text, QVMessageHUDStyle style,
                               UIViewController& controller) {
    (void)style;
    if (strip_ && strip_->superview()) {
        return;
    }
    double top = 0;
    if (auto navigation = controller.navigationController()) {
        const auto& bar = navigation->navigationBar();
        if (bar && !bar->isHidden() && bar->translucent) {
            top = bar->frame().origin.y + bar->frame().size.height;
        }
    }
    double width = UIScreen::mainScreen().bounds().size.width;
    strip_ = std::make_shared<UIView>(CGRect{0, top, width, kHeight});
    strip_->setBackgroundColor(UIColor::colorWithHexString("#FCBD04", 0.8));
    label_ = std::make_shared<UILabel>(CGRect{0, 0, width, kHeight});
    label_->setFont(UIFont::systemFontOfSize(15));
    label_->setTextColor(UIColor::whiteColor());
    label_->textAlignment = NSTextAlignment::Center;
    label_->setText(text);
    strip_->addSubview(label_);
    controller.view()->addSubview(strip_);
    std::weak_ptr<UIView> shown = strip_;
    DispatchQueue::main().after(kShowSeconds, [shown] {
        if (auto strip = shown.lock()) {
            strip->removeFromSuperview();
        }
    });
}
