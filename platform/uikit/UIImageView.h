#pragma once
// A view showing an image (or its highlighted image), or cycling through frames while animating.

#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

class Timer;

class UIImageView : public UIView {
  public:
    explicit UIImageView(CGRect frame = CGRectZero);
    explicit UIImageView(UIImagePtr image);
    ~UIImageView() override;
    std::string className() const override { return "UIImageView"; }
    std::string debugText() const override;

    UIImagePtr image() const { return image_; }
    void setImage(UIImagePtr image);
    UIImagePtr highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(UIImagePtr image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    // What is on screen now: the current animation frame, else the highlighted image when highlighted and
    // present, else the image.
    UIImagePtr displayedImage() const;

    std::vector<UIImagePtr> animationImages;
    double animationDuration = 0;
    // 0 repeats until stopped.
    int animationRepeatCount = 0;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    CGSize intrinsicContentSize() const override;

  private:
    UIImagePtr image_;
    UIImagePtr highlightedImage_;
    bool highlighted_ = false;
    bool animating_ = false;
    size_t frameIndex_ = 0;
    int cyclesDone_ = 0;
    std::shared_ptr<Timer> frameTimer_;
};

using UIImageViewPtr = std::shared_ptr<UIImageView>;
