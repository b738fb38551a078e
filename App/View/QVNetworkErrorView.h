#pragma once
// The placeholder that covers a screen's list when it fails to load: a picture and a message for the kind
// of failure, and a retry button that calls the owning screen back.

#include <functional>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class Error;

enum class QVNetworkErrorType : long { Not = 1, Error = 2, Timeout = 3 };
enum class QVNetworkErrorViewStyle : long { White = 1, Black = 2 };

class QVNetworkErrorView : public UIView {
  public:
    // The form loaded from an interface file: defaults only, no subviews. Code makes views with create.
    explicit QVNetworkErrorView(CGRect frame = CGRectZero) : UIView(frame) {}
    std::string className() const override { return "QVNetworkErrorView"; }

    // Defaults, then the picture, message and retry button; it shows the "no network" picture and text.
    static std::shared_ptr<QVNetworkErrorView> create(CGRect frame);
    // Covers `host` with a screen's one error view, made the first time with `retry` behind its button. The
    // picture says whether the network is down, the request timed out (`error`) or it failed.
    static void showOver(UIView& host, std::shared_ptr<QVNetworkErrorView>& shown,
                         std::function<void()> retry, const std::shared_ptr<Error>& error = nullptr);

    UIImageViewPtr imageView;
    UILabelPtr titleLabel;
    UIButtonPtr refreshButton;

    QVNetworkErrorType networkType() const { return networkType_; }
    // Shows the picture and message of the kind of failure.
    void setNetworkType(QVNetworkErrorType type);
    // Light text over dark content (Black) or dark text on the light background (White).
    void setupUI(QVNetworkErrorViewStyle style);

    std::function<void()> refreshHandler() const { return refreshHandler_; }
    void setRefreshHandler(std::function<void()> handler) { refreshHandler_ = std::move(handler); }

    // The retry button's targets: the border turns red under the finger and back on release inside, which
    // then calls the handler.
    void touchDownAction();
    void refreshAction();

  private:
    void setupViews();

    QVNetworkErrorType networkType_ = QVNetworkErrorType::Error;
    std::function<void()> refreshHandler_;
};

using QVNetworkErrorViewPtr = std::shared_ptr<QVNetworkErrorView>;
