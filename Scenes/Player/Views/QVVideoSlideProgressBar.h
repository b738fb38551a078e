#pragma once
// The player's seek bar: one track showing the played and the buffered part, a round thumb at the play
// position, the played and total time as text, and optional markers. Dragging the thumb or tapping the
// track chooses a new played fraction (sent as value changed); the screen seeks when the touch ends.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Scenes/Player/Views/QVVideoAnnotation.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class MASConstraint;

class QVVideoSlideProgressBar : public UIControl {
  public:
    static std::shared_ptr<QVVideoSlideProgressBar> create(CGRect frame = CGRectZero);
    explicit QVVideoSlideProgressBar(CGRect frame) : UIControl(frame) {}
    std::string className() const override { return "QVVideoSlideProgressBar"; }

    // "HH:MM:SS" of whole seconds (hours may run past two digits); values that are not a finite time
    // within range, and negative ones, read as 0.
    static std::string timeText(double seconds);

    float videoDuration() const { return videoDuration_; }
    void setVideoDuration(float duration);
    float bufferingPercent() const { return bufferingPercent_; }
    void setBufferingPercent(float percent);
    float playedPercent() const { return playedPercent_; }
    void setPlayedPercent(float percent);
    const std::optional<std::vector<QVVideoAnnotationPtr>>& annotations() const { return annotations_; }
    void setAnnotations(std::optional<std::vector<QVVideoAnnotationPtr>> annotations);
    bool beSliding = false;
    bool beContinueTracking = false;
    const QVVideoAnnotationPtr& onAnnotation() const { return onAnnotation_; }
    void setOnAnnotation(QVVideoAnnotationPtr annotation);

    UILabelPtr playedTimeLabel;
    UILabelPtr durationTimeLabel;
    UIImageViewPtr trackBackgroundView;
    UIImageViewPtr bufferingProgressView;
    UIImageViewPtr playedProgressView;
    double thumbSize() const { return kThumbSize; }
    UIViewPtr thumbView;
    UIViewPtr thumbViewNormal;
    UIViewPtr thumbViewHighlight;
    std::optional<std::vector<UIImageViewPtr>> annotationViews;

    void layoutSubviews() override;
    bool beginTrackingWithTouch(UITouch& touch) override;
    bool continueTrackingWithTouch(UITouch& touch) override;
    void endTrackingWithTouch(UITouch* touch) override;

    static constexpr double kThumbSize = 12;

  private:
    void build();
    // The played fraction under a horizontal place in the bar, written as the touch mapping does.
    void slideTo(double x);
    double markerLeft(const QVVideoAnnotation& annotation) const;
    void findAnnotationUnderThumb();

    float videoDuration_ = 0;
    float bufferingPercent_ = 0;
    float playedPercent_ = 0;
    std::optional<std::vector<QVVideoAnnotationPtr>> annotations_;
    QVVideoAnnotationPtr onAnnotation_;
    std::vector<std::shared_ptr<MASConstraint>> markerLefts_;
};

using QVVideoSlideProgressBarPtr = std::shared_ptr<QVVideoSlideProgressBar>;
