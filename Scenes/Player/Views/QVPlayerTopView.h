#pragma once
// The title bar over the top edge of the video: a background picture, a back button, the title and a
// "more" button, with a half-screen look (background and title only) and a full-screen look.

#include <memory>

#include "Scenes/Player/Views/QVPlayerSizeProtocols.h"
#include "Scenes/Player/Views/QVPlayerTitleBarLayout.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class QVPlayerTopView : public UIView,
                        public QVPlayerCommonSize,
                        public QVPlayerHalfSize,
                        public QVPlayerFullSize {
  public:
    // In the half-screen look.
    static std::shared_ptr<QVPlayerTopView> create(CGRect frame = CGRectZero);
    explicit QVPlayerTopView(CGRect frame) : UIView(frame) {}
    std::string className() const override { return "QVPlayerTopView"; }

    UIImageViewPtr bgImageView;
    UIButtonPtr backButton;
    UILabelPtr titleLabel;
    UIButtonPtr moreButton;

    // Adds the subviews and their common constraints again and returns to the half-screen look.
    void setup();
    void makeForCommonSize() override;
    void remakeForHalfSize() override;
    void remakeForFullSize() override;

  private:
    QVPlayerTitleBarParts titleBarParts();
};

using QVPlayerTopViewPtr = std::shared_ptr<QVPlayerTopView>;
