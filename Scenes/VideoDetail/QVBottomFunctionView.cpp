#include "Scenes/VideoDetail/QVBottomFunctionView.h"

#include "App/View/UIButton+QV.h"
#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

std::shared_ptr<QVBottomFunctionView> QVBottomFunctionView::create(CGRect frame) {
    (void)frame;
    auto bar = std::make_shared<QVBottomFunctionView>();
    bar->setBackgroundColor(UIColor::colorWithHexString("#222222"));
    bar->setupUI();
    return bar;
}

QVBottomFunctionView::QVBottomFunctionView()
    : UIView(CGRectMake(0, 0, 320, 50)),
      commentButton(std::make_shared<UIButton>()),
      downloadButton(std::make_shared<UIButton>()),
      collectButton(std::make_shared<UIButton>()),
      shareButton(std::make_shared<UIButton>()) {}

void QVBottomFunctionView::setupUI() {
    struct Look {
        UIButtonPtr button;
        long index;
        const char* normal;
        const char* highlighted;
        const char* selected;
    };
    const Look looks[] = {
        {commentButton, 1, "6-2-1 顶部功能区半屏评论icon", "6-2-1 顶部功能区半屏评论点击icon", nullptr},
        {downloadButton, 2, "6-2-1 顶部功能区半屏下载icon", "6-2-1 顶部功能区半屏下载点击icon", nullptr},
        {collectButton, 3, "6-2-1 顶部功能区半屏收藏 icon", "6-2-1 顶部功能区半屏收藏点击icon",
         "6-2-1 顶部功能区半屏收藏成功icon "},
        {shareButton, 4, "6-2-1 顶部功能区半屏分享icon", "6-2-1 顶部功能区半屏分享点击icon ", nullptr},
    };
    auto highlight = UIColor::colorWithHexString("#C5242B");
    for (const auto& look : looks) {
        look.button->setImage(imageWithName(look.normal), UIControlStateNormal);
        look.button->setImage(imageWithName(look.highlighted), UIControlStateHighlighted);
        if (look.selected) {
            look.button->setImage(imageWithName(look.selected), UIControlStateSelected);
        }
        ::setBackgroundColor(*look.button, *highlight, UIControlStateHighlighted);
        look.button->tag = look.index;
        look.button->addTarget(
            weak_from_this(), [this](UIControl& sender) { functionChooseAction(sender); },
            UIControlEventTouchUpInside, "functionChooseAction:");
        addSubview(look.button);
    }
    commentButton->setTitle("0", UIControlStateNormal);
    commentButton->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    commentButton->setTitleColor(UIColor::colorWithHexString("#999999"), UIControlStateNormal);
    commentButton->contentHorizontalAlignment = UIControlContentHorizontalAlignment::Left;

    auto self = shared_from_this();
    mas_makeConstraints(commentButton, [&](MASConstraintMaker& make) {
        make.left().equalTo(self);
        make.top().equalTo(self);
        make.bottom().equalTo(self);
    });
    const std::pair<UIButtonPtr, double> rightSlots[] = {
        {downloadButton, -88}, {collectButton, -44}, {shareButton, 0}};
    for (const auto& [button, offset] : rightSlots) {
        mas_makeConstraints(button, [&, offset = offset](MASConstraintMaker& make) {
            make.right().equalTo(mas_right(self)).offset(offset);
            make.width().equalTo(44.0);
            make.top().equalTo(self);
            make.bottom().equalTo(self);
        });
    }
}

void QVBottomFunctionView::setIsFavor(bool favor) {
    isFavor_ = favor;
    collectButton->setSelected(favor);
}

void QVBottomFunctionView::setDownloadBtnEnableDownload() {
    downloadButton->setImage(imageWithName("6-2-1 顶部功能区半屏下载icon"), UIControlStateNormal);
    downloadButton->setImage(imageWithName("6-2-1 顶部功能区半屏下载点击icon"), UIControlStateHighlighted);
}

void QVBottomFunctionView::setDownloadBtnDisableDownload() {
    auto grey = imageWithName("6-3 半屏互动操作条下载至灰");
    downloadButton->setImage(grey, UIControlStateNormal);
    downloadButton->setImage(grey, UIControlStateHighlighted);
}

void QVBottomFunctionView::functionChooseAction(UIControl& button) {
    if (auto receiver = delegate.lock()) {
        receiver->halfPlayViewFunctionChoose(button.tag);
    }
}
