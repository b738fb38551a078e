#pragma once
// The bar of four function buttons under the half-size player: comment (1), download (2), favourite (3) and
// share (4). It draws the buttons and their states and reports a tap by the button's index; what a tap does
// is the owner's.

#include <cstdint>
#include <memory>

#include "platform/uikit/UIButton.h"

// Receives the index of a tapped button.
class QVBottomFunctionViewDelegate {
  public:
    virtual ~QVBottomFunctionViewDelegate() = default;
    virtual void halfPlayViewFunctionChoose(std::int64_t index) { (void)index; }
};

class QVBottomFunctionView : public UIView {
  public:
    // Made in code only; starts 320 x 50 whatever the frame, until its owner lays it out.
    static std::shared_ptr<QVBottomFunctionView> create(CGRect frame);
    QVBottomFunctionView();
    std::string className() const override { return "QVBottomFunctionView"; }

    UIButtonPtr commentButton;
    UIButtonPtr downloadButton;
    UIButtonPtr collectButton;
    UIButtonPtr shareButton;
    std::weak_ptr<QVBottomFunctionViewDelegate> delegate;

    bool isFavor() const { return isFavor_; }
    // Selects the favourite button while the album is a favourite.
    void setIsFavor(bool favor);
    void setDownloadBtnEnableDownload();
    // The greyed image in both states; the button stays enabled.
    void setDownloadBtnDisableDownload();
    void setupUI();
    void functionChooseAction(UIControl& button);

  private:
    bool isFavor_ = false;
};

using QVBottomFunctionViewPtr = std::shared_ptr<QVBottomFunctionView>;
