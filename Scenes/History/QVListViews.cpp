/*
 * Builds the placeholder views for empty lists: a shared routine stacks a picture, a subtitle and
 * a title, and the two factories feed it their picture and texts. The history factory adds a login
 * button whose tap reaches loginAction, which asks the shell for a login screen. Views must come
 * from create, since the constructor alone leaves the picture, the labels and the button null.
 */
#include "Scenes/History/QVListViews.h"

#include "App/API/Models/QVUserinfoModel.h"
#include "App/API/TovikAPI.h"
#include "App/QVShellRegistry.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/layout/MASConstraint.h"

// Has to run after construction: shared_from_this needs a shared_ptr that already owns the view,
// and throws without one. The subtitle is made before the title because the title's bottom edge
// hangs 9 points above it.
void QVListEmptyView::build(const char* picture, const char* title, const char* subtitle) {
    auto self = shared_from_this();
    imageView = std::make_shared<UIImageView>();
    imageView->setImage(imageWithName(picture));
    imageView->contentMode = UIViewContentMode::ScaleAspectFill;
    imageView->setClipsToBounds(true);
    imageView->setUserInteractionEnabled(true);
    addSubview(imageView);
    mas_makeConstraints(imageView, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(mas_centerX(self));
        make.centerY().equalTo(mas_centerY(self));
        make.size().equalTo(CGSizeMake(270, 377));
    });

    subtitleLabel = std::make_shared<UILabel>();
    subtitleLabel->setText(subtitle);
    subtitleLabel->setFont(UIFont::systemFontOfSize(12));
    subtitleLabel->setTextColor(UIColor::colorWithHexString("999999"));
    subtitleLabel->textAlignment = NSTextAlignment::Center;
    imageView->addSubview(subtitleLabel);
    mas_makeConstraints(subtitleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(imageView));
        make.right().equalTo(mas_right(imageView));
        make.bottom().equalTo(mas_bottom(imageView)).offset(-100);
    });

    titleLabel = std::make_shared<UILabel>();
    titleLabel->setText(title);
    titleLabel->setFont(UIFont::systemFontOfSize(18));
    titleLabel->setTextColor(UIColor::colorWithHexString("444444"));
    titleLabel->textAlignment = NSTextAlignment::Center;
    imageView->addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(imageView));
        make.right().equalTo(mas_right(imageView));
        make.bottom().equalTo(mas_top(subtitleLabel)).offset(-9);
    });
}

std::shared_ptr<QVFavorEmptyView> QVFavorEmptyView::create(CGRect frame) {
    auto view = std::make_shared<QVFavorEmptyView>(frame);
    view->build("13-17 收藏无数据收藏无数据", "您还没有收藏记录", "在推荐页可以对您喜欢的影片快速收藏");
    return view;
}

std::shared_ptr<QVHistoryEmptyView> QVHistoryEmptyView::create(CGRect frame) {
    auto view = std::make_shared<QVHistoryEmptyView>(frame);
    view->build("13-12 播放记录无数据播放记录无数据", "您还没有观看记录", kLoggedInText);
    auto& button = view->loginButton;
    button = UIButton::buttonWithType(UIButtonType::Custom);
    for (unsigned state : {UIControlStateNormal, UIControlStateHighlighted}) {
        button->setTitle("立即登录", state);
        button->setTitleColor(UIColor::colorWithHexString("C5242B"), state);
    }
    button->layer()->cornerRadius = 10;
    button->layer()->borderWidth = 1;
    button->layer()->borderColor = UIColor::colorWithHexString("C5242B");
    // The view owns the button and the button holds this handler, so a strong capture would make a
    // cycle that keeps both alive.
    std::weak_ptr<QVHistoryEmptyView> weak = view;
    button->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) {
                self->loginAction();
            }
        },
        UIControlEventTouchUpInside, "loginAction:");
    view->addSubview(button);
    mas_makeConstraints(button, [&](MASConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(200, 44));
        make.centerX().equalTo(mas_centerX(view->imageView));
        // The subtitle ends 100 points above the picture's bottom, so a 44 point button starting
        // 20 below it ends 36 points above that edge (100 - 20 - 44).
        make.top().equalTo(mas_bottom(view->subtitleLabel)).offset(20);
    });
    auto user = TovikAPI::storedUser();
    // Comes after the button is made, because setStyle dereferences loginButton. It also replaces
    // the subtitle that build was given, and a stored user without a token counts as logged out.
    view->setStyle(user && user->token);
    return view;
}

void QVHistoryEmptyView::setStyle(bool loggedIn) {
    loginButton->setHidden(loggedIn);
    subtitleLabel->setText(loggedIn ? kLoggedInText : kLoggedOutText);
}

void QVHistoryEmptyView::loginAction() {
    auto window = UIWindow::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto& shell = QVShellRegistry::shared();
    // The shell's factory may be unset or may give no screen. In either case, or without a key
    // window or root, the tap does nothing.
    auto login = shell.initialLoginScreen ? shell.initialLoginScreen() : nullptr;
    if (!root || !login) {
        return;
    }
    root->presentViewController(UINavigationController::create(login), true);
}
