#pragma once
// The small dark strip in the bottom right corner of the full-screen player that says a download has
// started ("已添加至缓存, 点击前往", the last four characters in red) between a tick and a red arrow. The
// player screen places it, removes it after 4 s and opens the downloads when it is tapped.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVFullScreenDownloadToast : public UIView {
  public:
    static constexpr const char* kText = "已添加至缓存, 点击前往";

    static std::shared_ptr<QVFullScreenDownloadToast> create(CGRect frame);
    explicit QVFullScreenDownloadToast(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "QVFullScreenDownloadToast"; }

    UILabelPtr toastLabel;
    UIImageViewPtr finishIconView;
    UIImageViewPtr arrowIconView;

    void stepUI();
    void drawRect(const CGRect& rect) override;
};

using QVFullScreenDownloadToastPtr = std::shared_ptr<QVFullScreenDownloadToast>;
