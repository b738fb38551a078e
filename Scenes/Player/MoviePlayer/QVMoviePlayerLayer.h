#pragma once
// The base of the movie player's overlays: not a view but the owner of one root view (`layerView`) laid
// over the movie player's view (`playerView`); built once at creation, then attached, shown and hidden by
// alpha and re-framed by the movie player.

#include <memory>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

class UIButton;
class UIView;

class QVMoviePlayerLayer : public std::enable_shared_from_this<QVMoviePlayerLayer> {
  public:
    virtual ~QVMoviePlayerLayer() = default;

    // A new overlay of type T over `view`, its subviews built; not attached yet.
    template <typename T>
    static std::shared_ptr<T> initWithAttachToView(const std::shared_ptr<UIView>& view) {
        auto layer = std::make_shared<T>();
        layer->prepare(view);
        return layer;
    }

    const UIColorPtr& tintColor() const { return tintColor_; }
    std::shared_ptr<UIView> playerView;
    std::shared_ptr<UIView> layerView;

    virtual void setup() {}
    // Adds the root view on top of the player view.
    virtual void attach();
    virtual void remove();
    void addSubview(const std::shared_ptr<UIView>& view);
    void disappear();
    void show();
    virtual void updateFrame(const CGRect& frame);
    CGRect frame() const;
    // A button showing `image` in both states, the accent colour behind it while pressed, sized to the image.
    std::shared_ptr<UIButton> createHighlightBackgroundButton(const UIImagePtr& image) const;

  protected:
    // The root view the overlay starts with; the loading layer's is its spinner.
    virtual std::shared_ptr<UIView> makeLayerView();

  private:
    void prepare(const std::shared_ptr<UIView>& view);

    UIColorPtr tintColor_ = UIColor::colorWithHexString("#c5242b");
};
