#pragma once
// The older overlay family of QVPlayerController: each layer is a view laid over its player's view, made
// with its controls set up (or, as from an archive, without), attached, shown and hidden by alpha, and
// removed. Beside the base, the small kinds live here too; only the navigation layers wire anything, and the
// loading layer drives a loading activity view that it never shows.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIView.h"

class NSLayoutConstraint;
class QVMoviePlayerLoadingActivityView;
class QVPlayerController;
class UIPanGestureRecognizer;
class UITapGestureRecognizer;

class QVPlayerLayer : public UIView {
  public:
    // A layer of kind T with its controls set up.
    template <typename T>
    static std::shared_ptr<T> create(CGRect frame = CGRectZero) {
        std::shared_ptr<T> layer(new T(frame));
        layer->setupControls();
        return layer;
    }
    // A layer of kind T as an archive gives it: the controls come from the archive, none are set up.
    template <typename T>
    static std::shared_ptr<T> createFromArchive() {
        return std::shared_ptr<T>(new T(CGRectZero));
    }
    std::string className() const override { return "QVPlayerLayer"; }

    const UIColorPtr& buttonBackgroundColor() const { return buttonBackgroundColor_; }
    const UIColorPtr& disableTitleColor() const { return disableTitleColor_; }
    std::shared_ptr<QVPlayerController> player;

    virtual void setupControls() {}
    void show() { setAlpha(1); }
    void hide() { setAlpha(0); }
    // Over the player's view; a layer without a player has nowhere to go and stays where it is.
    virtual void attach();
    virtual void remove() { removeFromSuperview(); }

  protected:
    explicit QVPlayerLayer(CGRect frame) : UIView(frame) {}

  private:
    UIColorPtr buttonBackgroundColor_ = UIColor::colorWithHexString("#c5242b");
    UIColorPtr disableTitleColor_ = UIColor::colorWithHexString("#666666");
};

class QVPlayerNavigationLayer : public QVPlayerLayer {
  public:
    std::string className() const override { return "QVPlayerNavigationLayer"; }
    std::weak_ptr<UIButton> navigationButton;
    std::weak_ptr<UILabel> titleLabel;
    std::weak_ptr<UIButton> additionalButton;
    std::weak_ptr<NSLayoutConstraint> additionalButtonWidthConstraint;
    std::weak_ptr<NSLayoutConstraint> additionalButtonHeightConstraint;

    // With both buttons connected, their taps go to navigationPressed and additionalPressed.
    void setupControls() override;
    void navigationPressed() {}
    void additionalPressed() {}

  protected:
    friend class QVPlayerLayer;
    using QVPlayerLayer::QVPlayerLayer;
};

class QVPlayerDarkNavigationLayer : public QVPlayerNavigationLayer {
  public:
    std::string className() const override { return "QVPlayerDarkNavigationLayer"; }

  protected:
    friend class QVPlayerLayer;
    using QVPlayerNavigationLayer::QVPlayerNavigationLayer;
};

class QVPlayerControlLayer : public QVPlayerLayer {
  public:
    std::string className() const override { return "QVPlayerControlLayer"; }
    const UIColorPtr& trackColor() const { return trackColor_; }
    std::shared_ptr<UIView> topLine;
    std::shared_ptr<UIButton> playButton;
    std::shared_ptr<UIButton> pauseButton;
    std::shared_ptr<UIButton> nextButton;
    std::shared_ptr<UILabel> playbackTimeLabel;
    std::shared_ptr<UISlider> playbackTimeSlider;
    std::shared_ptr<UILabel> durationTimeLabel;
    std::shared_ptr<UIButton> episodesButton;
    std::shared_ptr<UIButton> fullscreenButton;
    std::shared_ptr<UIButton> inlinescreenButton;

    void setPlayState(bool) {}
    void setFullscreenState(bool) {}
    void setDuration(double) {}
    void setPlayhead(double) {}
    void setHasNextState(bool) {}

  protected:
    friend class QVPlayerLayer;
    using QVPlayerLayer::QVPlayerLayer;

  private:
    UIColorPtr trackColor_ = UIColor::colorWithWhite(1, 0.2);
};

class QVPlayerLoadingLayer : public QVPlayerLayer {
  public:
    std::string className() const override { return "QVPlayerLoadingLayer"; }
    // Asked to spin while attached; it is never added to the view tree.
    std::shared_ptr<QVMoviePlayerLoadingActivityView> activityView;

    void attach() override;
    void remove() override;

  protected:
    friend class QVPlayerLayer;
    explicit QVPlayerLoadingLayer(CGRect frame);
};

class QVPlayerLockLayer : public QVPlayerLayer {
  public:
    std::string className() const override { return "QVPlayerLockLayer"; }
    std::shared_ptr<UIButton> lockButton;
    std::shared_ptr<UIButton> unlockButton;
    void setLocakState(bool) {}

  protected:
    friend class QVPlayerLayer;
    using QVPlayerLayer::QVPlayerLayer;
};

class QVPlayerGestureLayer : public QVPlayerLayer {
  public:
    std::string className() const override { return "QVPlayerGestureLayer"; }
    std::shared_ptr<UITapGestureRecognizer> tap;
    std::shared_ptr<UIPanGestureRecognizer> pan;

  protected:
    friend class QVPlayerLayer;
    using QVPlayerLayer::QVPlayerLayer;
};

class QVPlayerErrorLayer : public QVPlayerLayer {
  public:
    std::string className() const override { return "QVPlayerErrorLayer"; }
    void setErrorMessage(const std::string&) {}

  protected:
    friend class QVPlayerLayer;
    using QVPlayerLayer::QVPlayerLayer;
};

class QVPlayerWarningLayer : public QVPlayerLayer {
  public:
    std::string className() const override { return "QVPlayerWarningLayer"; }
    void setWarningMessage(const std::string&) {}

  protected:
    friend class QVPlayerLayer;
    using QVPlayerLayer::QVPlayerLayer;
};

// The kinds without fields or behaviour of their own.
#define QV_PLAIN_PLAYER_LAYER(Name)                              \
    class Name : public QVPlayerLayer {                          \
      public:                                                    \
        std::string className() const override { return #Name; } \
                                                                 \
      protected:                                                 \
        friend class QVPlayerLayer;                              \
        using QVPlayerLayer::QVPlayerLayer;                      \
    };
QV_PLAIN_PLAYER_LAYER(QVPlayerAdditionalLayer)
QV_PLAIN_PLAYER_LAYER(QVPlayerEpisodesLayer)
QV_PLAIN_PLAYER_LAYER(QVPlayerFinishedLayer)
QV_PLAIN_PLAYER_LAYER(QVPlayerIndicatorLayer)
#undef QV_PLAIN_PLAYER_LAYER
