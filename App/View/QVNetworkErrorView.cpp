/*
 * Covers a host view with a failure picture, a message and a retry button. showOver makes the view
 * once through create, picks the kind of failure and puts the view over the host; setNetworkType
 * swaps the picture and text. A tap runs from the button's targets to refreshAction and on to the
 * stored handler. setupViews must have run before the button's actions, while setNetworkType and
 * setupUI check for missing subviews and then leave the look alone.
 */
#include "App/View/QVNetworkErrorView.h"

#include "App/View/UIButton+QV.h"
#include "App/View/UIImage+QV.h"
#include "platform/foundation/Error.h"
#include "platform/net/Reachability.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {
const char* const kNoNetworkPicture = "13-5 无网络无网络";
const char* const kServerFailedPicture = "13-13 服务器连接失败13-13 服务器连接失败";
}  // namespace

// setupViews calls shared_from_this, which needs a shared_ptr already owning the view, so it runs
// here and not in the constructor.
std::shared_ptr<QVNetworkErrorView> QVNetworkErrorView::create(CGRect frame) {
    auto view = std::make_shared<QVNetworkErrorView>(frame);
    view->setupViews();
    return view;
}

void QVNetworkErrorView::showOver(UIView& host, std::shared_ptr<QVNetworkErrorView>& shown,
                                  std::function<void()> retry, const std::shared_ptr<Error>& error) {
    // Only the call that makes the view uses the host's bounds and retry; later calls keep the
    // handler the view has, whatever retry they pass.
    if (!shown) {
        shown = create(host.bounds());
        shown->setRefreshHandler(std::move(retry));
    }
    // Checked before the error, so a request that timed out while offline is shown as no network.
    if (Reachability::reachabilityForInternetConnection()->currentReachabilityStatus() == NotReachable) {
        shown->setNetworkType(QVNetworkErrorType::Not);
    } else if (error && error->is(URLErrorDomain, URLErrorTimedOut)) {
        shown->setNetworkType(QVNetworkErrorType::Timeout);
    } else {
        shown->setNetworkType(QVNetworkErrorType::Error);
    }
    host.addSubview(shown);
}

void QVNetworkErrorView::setupViews() {
    auto self = shared_from_this();
    setBackgroundColor(UIColor::colorWithHexString("f3f3f3"));

    imageView = std::make_shared<UIImageView>();
    // Image views ignore touches by default, and the retry button sits inside this one.
    imageView->setUserInteractionEnabled(true);
    imageView->contentMode = UIViewContentMode::ScaleAspectFill;
    imageView->setClipsToBounds(true);
    imageView->setImage(imageWithName(kNoNetworkPicture));
    addSubview(imageView);
    mas_makeConstraints(imageView, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(mas_centerX(self));
        make.centerY().equalTo(mas_centerY(self));
        make.size().equalTo(CGSizeMake(285, 370));
    });

    refreshButton = UIButton::buttonWithType(UIButtonType::Custom);
    refreshButton->setTitle("刷新重试", UIControlStateNormal);
    refreshButton->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    refreshButton->setTitleColor(UIColor::colorWithHexString("444444"), UIControlStateNormal);
    refreshButton->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    ::setBackgroundColor(*refreshButton, *UIColor::colorWithHexString("c5242b"), UIControlStateHighlighted);
    auto layer = refreshButton->layer();
    layer->borderColor = UIColor::colorWithHexString("666666");
    layer->borderWidth = 1;
    layer->cornerRadius = 4;
    refreshButton->setClipsToBounds(true);
    // The view owns the button and the button holds these closures, so a strong pointer here would
    // keep the view alive for ever.
    std::weak_ptr<QVNetworkErrorView> weak = std::static_pointer_cast<QVNetworkErrorView>(self);
    refreshButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto view = weak.lock()) {
                view->refreshAction();
            }
        },
        UIControlEventTouchUpInside, "refreshAction");
    refreshButton->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto view = weak.lock()) {
                view->touchDownAction();
            }
        },
        UIControlEventTouchDown, "touchDownAction");
    imageView->addSubview(refreshButton);
    mas_makeConstraints(refreshButton, [&](MASConstraintMaker& make) {
        make.size().equalTo(CGSizeMake(200, 44));
        make.centerX().equalTo(mas_centerX(imageView));
        // In the picture's 370 points the button ends at 370 - 98 = 272 and starts at 228, which
        // puts the title's bottom at 188.
        make.bottom().equalTo(mas_bottom(imageView)).offset(-98);
    });

    titleLabel = std::make_shared<UILabel>();
    titleLabel->setText("网络断开了");
    titleLabel->setFont(UIFont::systemFontOfSize(18));
    titleLabel->setTextColor(UIColor::colorWithHexString("444444"));
    titleLabel->textAlignment = NSTextAlignment::Center;
    imageView->addSubview(titleLabel);
    // Pinned to the button's top, so the button has to exist and be in the picture first.
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(imageView));
        make.right().equalTo(mas_right(imageView));
        make.bottom().equalTo(mas_top(refreshButton)).offset(-40);
    });
}

void QVNetworkErrorView::setNetworkType(QVNetworkErrorType type) {
    // Stored before the check, so networkType() gives the new kind even without subviews.
    networkType_ = type;
    // A view from an interface file has nothing to show the kind on.
    if (!imageView || !titleLabel) {
        return;
    }
    switch (type) {
        case QVNetworkErrorType::Not:
            imageView->setImage(imageWithName(kNoNetworkPicture));
            titleLabel->setText("网络断开了");
            break;
        case QVNetworkErrorType::Error:
            imageView->setImage(imageWithName(kServerFailedPicture));
            titleLabel->setText("服务器傲娇了点击刷新试试");
            break;
        case QVNetworkErrorType::Timeout:
            imageView->setImage(imageWithName(kServerFailedPicture));
            titleLabel->setText("网络不给力，加载好辛苦");
            break;
    }
}

void QVNetworkErrorView::setupUI(QVNetworkErrorViewStyle style) {
    if (!refreshButton || !titleLabel) {
        return;
    }
    bool black = style == QVNetworkErrorViewStyle::Black;
    auto text = UIColor::colorWithHexString(black ? "f3f3f3" : "444444");
    refreshButton->setTitleColor(text, UIControlStateNormal);
    titleLabel->setTextColor(text);
    // Clear in the black style, so the content beneath shows through.
    setBackgroundColor(black ? UIColor::clearColor() : UIColor::colorWithHexString("f3f3f3"));
}

void QVNetworkErrorView::touchDownAction() {
    refreshButton->layer()->borderColor = UIColor::colorWithHexString("c5242b");
}

// Does no more than restore the border when no handler is set.
void QVNetworkErrorView::refreshAction() {
    refreshButton->layer()->borderColor = UIColor::colorWithHexString("666666");
    if (refreshHandler_) {
        refreshHandler_();
    }
}
