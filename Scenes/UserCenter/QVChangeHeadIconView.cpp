#include "Scenes/UserCenter/QVChangeHeadIconView.h"

#include <algorithm>

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/QVUserSession.h"
#include "App/View/UIImage+QV.h"
#include "App/View/UIWindow+QV.h"
#include "App/View/WebImageLoader.h"
#include "Scenes/Login/QVLoginSupport.h"
#include "Scenes/UserCenter/QVUserinfoViewController.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/FXBlurView.h"
#include "platform/uikit/MBProgressHUD.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

namespace {

std::shared_ptr<UILabel> whiteLabel(const std::string& text, double size) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(UIColor::colorWithHexString("FFFFFF"));
    label->textAlignment = NSTextAlignment::Center;
    return label;
}

// The black over the picture of the screen.
constexpr double kDimming = 0.4;

// Whether the band under the status bar's time in `picture`, dimmed by black of `dimming`, is dark.
bool dimmedTopIsDark(const UIImage& picture, double dimming) {
    const auto& pixels = picture.pixels();
    int width = picture.pixelWidth();
    int band = std::min(picture.pixelHeight(), static_cast<int>(20 * picture.scale()));
    if (pixels.empty() || width <= 0 || band <= 0) {
        return false;
    }
    double sum = 0;
    for (int y = 0; y < band; ++y) {
        for (int x = width / 3; x < width * 2 / 3; ++x) {
            const RGBA& p = pixels[static_cast<std::size_t>(y) * width + x];
            sum += (0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b) / 255;
        }
    }
    double mean = sum / (static_cast<double>(band) * (width * 2 / 3 - width / 3));
    return mean * (1 - dimming) < 0.4;
}

}  // namespace

QVChangeHeadIconView::QVChangeHeadIconView(CGRect frame) : UIView(frame) {}

int QVChangeHeadIconView::transToCurrentFrame(int value) const {
    return static_cast<int>(static_cast<float>(value) * static_cast<float>(frame().size.height) / 667.0F);
}

void QVChangeHeadIconView::build() {
    auto bounds = CGRect{0, 0, frame().size.width, frame().size.height};
    double width = bounds.size.width;
    double height = bounds.size.height;
    auto snapshot = std::make_shared<UIImageView>(bounds);
    auto& application = UIApplication::sharedApplication();
    styleUnder_ = application.statusBarStyle;
    if (auto window = UIWindow::keyWindow()) {
        // The greeting's title says the login succeeded: the login's toast goes, so that it neither stands
        // over the name nor stays in the picture under the blur as a dark box.
        MBProgressHUD::hideAllHUDsForView(window, false);
        auto picture = snapshotScreenWithGL(*window);
        snapshot->setImage(picture);
        // The time stands out over the dimmed picture of what lay under the status bar: white over a dark
        // top (a video, the open side menu), dark over a light one.
        if (picture) {
            application.statusBarStyle = dimmedTopIsDark(*picture, kDimming) ? UIStatusBarStyle::LightContent
                                                                             : UIStatusBarStyle::Default;
        }
    }
    addSubview(snapshot);
    auto dimming = std::make_shared<UIView>(bounds);
    dimming->setBackgroundColor(UIColor::blackColor()->colorWithAlphaComponent(kDimming));
    addSubview(dimming);
    // Live: the blur follows what lies under it each time the screen is drawn.
    fxBlurView = std::make_shared<FXBlurView>(bounds);
    fxBlurView->tintColor = UIColor::clearColor();
    fxBlurView->blurRadius = 16;
    addSubview(fxBlurView);

    auto self = std::static_pointer_cast<QVChangeHeadIconView>(shared_from_this());
    std::weak_ptr<QVChangeHeadIconView> weak = self;
    iknownBtn = UIButton::buttonWithType(UIButtonType::Custom);
    iknownBtn->setTitle("我知道了", UIControlStateNormal);
    iknownBtn->setTitle("我知道了", UIControlStateHighlighted);
    iknownBtn->setTitleColor(UIColor::colorWithHexString("FF1E27"), UIControlStateNormal);
    iknownBtn->setTitleColor(UIColor::colorWithHexString("FF1E27"), UIControlStateHighlighted);
    iknownBtn->layer()->cornerRadius = 10;
    iknownBtn->layer()->borderWidth = 1;
    iknownBtn->layer()->borderColor = UIColor::colorWithHexString("C5242B");
    double buttonTop = height - transToCurrentFrame(135) - 44;
    iknownBtn->setFrame({(width - 200) / 2, buttonTop, 200, 44});
    iknownBtn->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto view = weak.lock()) {
                view->iknowAction();
            }
        },
        UIControlEventTouchUpInside);
    addSubview(iknownBtn);

    auto font = UIFont::systemFontOfSize(15);
    NSAttributedString offer("不喜欢，",
                             {.font = font, .foregroundColor = UIColor::colorWithHexString("#FFFFFF")});
    offer.append(NSAttributedString(
        "换我自己 >>", {.font = font, .foregroundColor = UIColor::colorWithHexString("#c5242b")}));
    subtitleLabelL2 = std::make_shared<UILabel>();
    subtitleLabelL2->textAlignment = NSTextAlignment::Center;
    subtitleLabelL2->setAttributedText(offer);
    double offerTop = buttonTop - transToCurrentFrame(55) - 18;
    subtitleLabelL2->setFrame({0, offerTop, width, 18});
    addSubview(subtitleLabelL2);
    changeIconBtn = UIButton::buttonWithType(UIButtonType::Custom);
    changeIconBtn->setFrame(subtitleLabelL2->frame());
    changeIconBtn->accessibilityLabel = "不喜欢，换我自己 >>";
    changeIconBtn->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto view = weak.lock()) {
                view->changeIconAction();
            }
        },
        UIControlEventTouchUpInside);
    addSubview(changeIconBtn);

    subtitleLabel = whiteLabel("为你匹配到1位名人作为目前的身份", 15);
    double subtitleTop = offerTop + 2 - 18;
    subtitleLabel->setFrame({0, subtitleTop, width, 18});
    addSubview(subtitleLabel);

    auto user = QVUserSession::storedUser();
    nameLabel = whiteLabel(user ? user->userName.value_or("") : "", 18);
    double nameTop = subtitleTop - transToCurrentFrame(35) - 22;
    nameLabel->setFrame({0, nameTop, width, 22});
    addSubview(nameLabel);

    headIconBG = std::make_shared<UIImageView>(imageWithName("16-2 登录成功头像背景@2x"));
    double frameTop = nameTop - transToCurrentFrame(10) - 115;
    headIconBG->setFrame({(width - 100) / 2, frameTop, 100, 115});
    addSubview(headIconBG);
    headIcon = std::make_shared<UIImageView>(CGRect{(width - 96) / 2, frameTop + 2, 96, 96});
    headIcon->layer()->cornerRadius = 49;
    headIcon->setClipsToBounds(true);
    WebImageLoader::sharedLoader()->setImageWithURL(headIcon, user ? user->imageUrl.value_or("") : "",
                                                    nullptr);
    addSubview(headIcon);

    successTitle = whiteLabel("成功登陆", 25);
    successTitle->setFrame({0, frameTop - transToCurrentFrame(40) - 30, width, 30});
    addSubview(successTitle);
}

void QVChangeHeadIconView::iknowAction() {
    UIApplication::sharedApplication().statusBarStyle = styleUnder_;
    removeFromSuperview();
}

void QVChangeHeadIconView::changeIconAction() {
    // Held while it leaves its superview.
    auto self = shared_from_this();
    UIApplication::sharedApplication().statusBarStyle = styleUnder_;
    removeFromSuperview();
    auto window = UIWindow::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (root) {
        auto profile = std::make_shared<QVUserinfoViewController>();
        auto navigation = UINavigationController::create(profile);
        // The profile is the root of a stack of its own here, where no back item comes with a push: without
        // one the user could never leave it.
        std::weak_ptr<UINavigationController> weak = navigation;
        profile->navigationItem()->leftBarButtonItems = login_support::backItems(weak, [weak](UIControl&) {
            if (auto presented = weak.lock()) {
                presented->dismissViewControllerAnimated(true);
            }
        });
        root->presentViewController(navigation, true);
    }
}
