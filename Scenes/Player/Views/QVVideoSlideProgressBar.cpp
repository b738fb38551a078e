/*
 * Draws a seek bar and turns touches into a played fraction between 0 and 1. Views are built once
 * with constraints; the setters store fractions and request a layout, and layoutSubviews then
 * places the fills, the thumb and the markers from the stored values. Touch tracking maps a
 * horizontal position back to a fraction, sends the value-changed action and, during a drag, looks
 * for a marker under the thumb. The annotations, their marker views and their left constraints are
 * parallel lists matched by index.
 */
#include "Scenes/Player/Views/QVVideoSlideProgressBar.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

namespace {

// A disc of `side` points in one colour with a disc of half its side in another centred on it.
UIViewPtr slideBarThumbLook(const UIColor& outer, const UIColor& inner, double side) {
    auto look = std::make_shared<UIImageView>(imageWithColor(outer, CGSizeMake(side, side)));
    look->setFrame(CGRectMake(0, 0, side, side));
    look->layer()->cornerRadius = side / 2;
    look->setClipsToBounds(true);
    // The dot gets its size from the constraints below, and its radius must stay half of that: for
    // a side of 12 the dot is 6 wide with a radius of 3.
    auto dot = std::make_shared<UIImageView>(imageWithColor(inner, CGSizeMake(side / 2, side / 2)));
    dot->layer()->cornerRadius = side / 4;
    dot->setClipsToBounds(true);
    look->addSubview(dot);
    mas_makeConstraints(dot, [&](MASConstraintMaker& make) {
        make.centerX().equalTo(mas_centerX(look));
        make.centerY().equalTo(mas_centerY(look));
        make.width().equalTo(side / 2);
        make.height().equalTo(side / 2);
    });
    // Keeps the picture from taking touches, so they reach the bar, which does the tracking.
    look->setUserInteractionEnabled(false);
    return look;
}

// Shared edges count as inside, on all four sides.
bool slideBarRectInside(const CGRect& inner, const CGRect& outer) {
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) &&
           CGRectGetMinY(inner) >= CGRectGetMinY(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

}  // namespace

std::string QVVideoSlideProgressBar::timeText(double seconds) {
    std::int64_t whole = 0;
    // Checked before the cast, since converting NaN or a value beyond the 64-bit range is
    // undefined; 9.0e18 lies just under that limit. For example 3725.9 is cut to 3725 and reads
    // 01:02:05.
    if (std::isfinite(seconds) && seconds > 0 && seconds < 9.0e18) {
        whole = static_cast<std::int64_t>(std::trunc(seconds));
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>((whole / 60) % 60), static_cast<long long>(whole % 60));
    return text;
}

std::shared_ptr<QVVideoSlideProgressBar> QVVideoSlideProgressBar::create(CGRect frame) {
    auto bar = std::make_shared<QVVideoSlideProgressBar>(frame);
    // build calls shared_from_this, which needs an owning shared pointer, so it cannot run in the
    // constructor. A bar made without create has no subviews, and its setters would dereference
    // null labels.
    bar->build();
    return bar;
}

void QVVideoSlideProgressBar::build() {
    auto self = shared_from_this();
    const auto red = UIColor::colorWithHexString("C5242B");
    const auto white = UIColor::colorWithWhite(1, 0.8);
    thumbView = std::make_shared<UIView>();
    thumbViewNormal = slideBarThumbLook(*white, *red, kThumbSize);
    thumbViewHighlight = slideBarThumbLook(*red, *white, kThumbSize);

    playedTimeLabel = std::make_shared<UILabel>();
    playedTimeLabel->setTextColor(UIColor::colorWithHexString("D5D5D5"));
    playedTimeLabel->setFont(UIFont::systemFontOfSize(11));
    playedTimeLabel->setText("00:00");
    playedTimeLabel->textAlignment = NSTextAlignment::Right;
    addSubview(playedTimeLabel);

    durationTimeLabel = std::make_shared<UILabel>();
    durationTimeLabel->textAlignment = NSTextAlignment::Left;
    durationTimeLabel->setTextColor(UIColor::colorWithHexString("999999"));
    durationTimeLabel->setFont(UIFont::systemFontOfSize(11));
    durationTimeLabel->setText("/00:00");
    addSubview(durationTimeLabel);
    mas_makeConstraints(durationTimeLabel, [&](MASConstraintMaker& make) {
        make.bottom().equalTo(mas_bottom(self)).offset(-4.5);
        make.right().equalTo(mas_right(self)).offset(-kThumbSize / 2);
        make.width().greaterThanOrEqualTo(50.0);
        make.height().equalTo(11.0);
    });
    // The played time hangs on the left edge of the total time, so a wider total pushes it left
    // instead of overlapping it.
    mas_makeConstraints(playedTimeLabel, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(durationTimeLabel));
        make.right().equalTo(mas_left(durationTimeLabel));
        make.width().greaterThanOrEqualTo(50.0);
        make.height().equalTo(11.0);
    });

    trackBackgroundView =
        std::make_shared<UIImageView>(imageWithColor(*UIColor::colorWithWhite(1, 0.2), {1, 1}));
    addSubview(trackBackgroundView);
    mas_makeConstraints(trackBackgroundView, [&](MASConstraintMaker& make) {
        make.centerY().equalTo(mas_centerY(self));
        // The track is inset by half a thumb at each end so that the thumb stays within the bar at
        // 0 and at 1: a bar 312 wide has a track 300 wide, from 6 to 306.
        make.left().equalTo(mas_left(self)).offset(kThumbSize / 2);
        make.width().equalTo(mas_width(self)).offset(-kThumbSize);
        make.height().equalTo(4.0);
    });
    bufferingProgressView =
        std::make_shared<UIImageView>(imageWithColor(*UIColor::colorWithHexString("CCCCCC", 0.6), {1, 1}));
    addSubview(bufferingProgressView);
    playedProgressView = std::make_shared<UIImageView>(imageWithColor(*red, {1, 1}));
    addSubview(playedProgressView);

    thumbView->layer()->shadowColor = UIColor::colorWithWhite(0, 0.3);
    thumbView->layer()->shadowRadius = 2;
    // Added after the track and both fills so that the thumb is drawn over them.
    addSubview(thumbView);
    mas_makeConstraints(thumbView, [&](MASConstraintMaker& make) {
        make.centerY().equalTo(mas_centerY(self));
        make.left().equalTo(mas_left(self)).offset(kThumbSize / 2);
        make.width().equalTo(kThumbSize);
        make.height().equalTo(kThumbSize);
    });
    thumbView->setUserInteractionEnabled(false);
    thumbView->addSubview(thumbViewNormal);
    thumbView->addSubview(thumbViewHighlight);
    mas_makeConstraints(thumbViewNormal, [&](MASConstraintMaker& make) { make.edges().equalTo(thumbView); });
    thumbViewHighlight->setHidden(true);
    thumbViewNormal->setHidden(false);
}

// Rewrites only the total time; the played text picks up the new duration at the next
// setPlayedPercent.
void QVVideoSlideProgressBar::setVideoDuration(float duration) {
    videoDuration_ = duration;
    durationTimeLabel->setText(" /" + timeText(videoDuration_));
}

void QVVideoSlideProgressBar::setBufferingPercent(float percent) {
    bufferingPercent_ = percent;
    setNeedsLayout();
}

// Stores the fraction unclamped and updates the text at once; the fill and the thumb move at the
// next layout. Callers keep it between 0 and 1, as slideTo does for touches.
void QVVideoSlideProgressBar::setPlayedPercent(float percent) {
    playedPercent_ = percent;
    playedTimeLabel->setText(timeText(static_cast<double>(videoDuration_) * playedPercent_));
    setNeedsLayout();
}

// Taking off 2, half the marker's width of 4, centres the marker on its position. In a bar 312
// wide, position 0.5 gives 6 + 150 - 2 = 154, so the marker spans 154 to 158 around 156. A missing
// position is treated as the start of the track.
double QVVideoSlideProgressBar::markerLeft(const QVVideoAnnotation& annotation) const {
    double position = annotation.position.value_or(0);
    return kThumbSize / 2 + (frame().size.width - kThumbSize) * position - 2;
}

void QVVideoSlideProgressBar::setAnnotations(std::optional<std::vector<QVVideoAnnotationPtr>> annotations) {
    annotations_ = std::move(annotations);
    // The old markers are taken out of the bar before the list is replaced; otherwise they would
    // stay visible with nothing left to move them.
    if (annotationViews) {
        for (const auto& marker : *annotationViews) {
            marker->removeFromSuperview();
        }
    }
    annotationViews = std::vector<UIImageViewPtr>{};
    markerLefts_.clear();
    auto self = shared_from_this();
    for (const auto& annotation : annotations_.value_or(std::vector<QVVideoAnnotationPtr>{})) {
        auto marker = std::make_shared<UIImageView>(imageWithColor(*UIColor::whiteColor(), {1, 1}));
        addSubview(marker);
        std::shared_ptr<MASConstraint> left;
        mas_makeConstraints(marker, [&](MASConstraintMaker& make) {
            make.centerY().equalTo(mas_centerY(self));
            // The constraint is kept because the offset is computed from the present width and has
            // to be rewritten when the bar is resized.
            left = make.left().equalTo(mas_left(self)).offset(markerLeft(*annotation)).constraint();
            make.width().equalTo(4.0);
            make.height().equalTo(4.0);
        });
        markerLefts_.push_back(left);
        annotationViews->push_back(marker);
    }
    // The new markers were added above the thumb, which has to cover them again.
    bringSubviewToFront(thumbView);
}

// Calls arrived on every non-null assignment, even of the same annotation;
// findAnnotationUnderThumb does the check against repeats. The member is set first, so the
// callback already sees the new onAnnotation.
void QVVideoSlideProgressBar::setOnAnnotation(QVVideoAnnotationPtr annotation) {
    onAnnotation_ = std::move(annotation);
    if (onAnnotation_ && onAnnotation_->arrived) {
        onAnnotation_->arrived(onAnnotation_);
    }
}

void QVVideoSlideProgressBar::layoutSubviews() {
    // The base layout comes first, since everything below is derived from the track's resolved
    // frame.
    UIControl::layoutSubviews();
    CGRect track = trackBackgroundView->frame();
    CGRect played =
        CGRectMake(track.origin.x, track.origin.y, track.size.width * playedPercent_, track.size.height);
    playedProgressView->setFrame(played);
    // The thumb's centre sits on the right end of the played fill: with a track of 300 starting at
    // 6, a fraction of 0.25 puts it at 81.
    thumbView->setCenter(CGPointMake(CGRectGetMaxX(played), CGRectGetMidY(played)));
    bufferingProgressView->setFrame(
        CGRectMake(track.origin.x, track.origin.y, track.size.width * bufferingPercent_, track.size.height));
    // The marker's place follows the bar's width; the constraint keeps one left edge per marker.
    if (annotations_) {
        for (size_t i = 0; i < markerLefts_.size() && i < annotations_->size(); ++i) {
            markerLefts_[i]->offset(markerLeft(*(*annotations_)[i]));
        }
    }
}

// Inverse of the thumb placement in layoutSubviews: in a bar 312 wide, x = 81 gives (81 - 6) / 300
// = 0.25. The bar must be wider than the thumb, or the divisor is zero or negative; both callers
// check this.
void QVVideoSlideProgressBar::slideTo(double x) {
    double p = (x - kThumbSize / 2) / (bounds().size.width - kThumbSize);
    setPlayedPercent(static_cast<float>(std::min(p, 1.0)));
    // The second call applies the lower bound, so a touch left of the track ends at 0. Callers
    // send the action only after slideTo returns, so its handlers read the clamped fraction.
    setPlayedPercent(std::max(playedPercent_, 0.0f));
}

// Only switches the thumb's look and marks the slide; the position stays until the touch moves or
// ends.
bool QVVideoSlideProgressBar::beginTrackingWithTouch(UITouch& touch) {
    (void)touch;
    beSliding = true;
    thumbViewNormal->setHidden(true);
    thumbViewHighlight->setHidden(false);
    return true;
}

bool QVVideoSlideProgressBar::continueTrackingWithTouch(UITouch& touch) {
    if (!beSliding) {
        return true;
    }
    // Before the bar has a width there is no track to map the touch onto.
    if (bounds().size.width <= kThumbSize) {
        return true;
    }
    // Tells endTrackingWithTouch that the drag has already reported its position.
    beContinueTracking = true;
    slideTo(touch.locationInView(this).x);
    sendActionsForControlEvents(UIControlEventValueChanged);
    findAnnotationUnderThumb();
    return true;
}

void QVVideoSlideProgressBar::endTrackingWithTouch(UITouch* touch) {
    // Handles a tap, where no move was tracked: the thumb jumps to the touch and one action is
    // sent. After a drag, or when touch is null, the fraction stays as it is. The action goes out
    // before the flags below are cleared, so its handler still sees beSliding as true.
    if (!beContinueTracking && touch && bounds().size.width > kThumbSize) {
        slideTo(touch->locationInView(this).x);
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
    beSliding = false;
    beContinueTracking = false;
    thumbViewNormal->setHidden(false);
    thumbViewHighlight->setHidden(true);
}

// Reports a marker once when the thumb comes to cover it fully. A marker 4 wide fits a thumb 12
// wide while their centres are at most 4 points apart: a thumb from 150 to 162 covers a marker
// from 154 to 158. If several fit, the first in list order wins.
void QVVideoSlideProgressBar::findAnnotationUnderThumb() {
    if (!annotationViews || !annotations_) {
        return;
    }
    CGRect thumb = thumbView->frame();
    for (size_t i = 0; i < annotationViews->size() && i < annotations_->size(); ++i) {
        if (slideBarRectInside((*annotationViews)[i]->frame(), thumb)) {
            const auto& annotation = (*annotations_)[i];
            // Without this test arrived would be called again on each move while the thumb stays
            // over the same marker.
            if (onAnnotation_ != annotation) {
                setOnAnnotation(annotation);
            }
            return;
        }
    }
    // Forgetting the marker once the thumb covers none lets it report again when the thumb
    // returns.
    setOnAnnotation(nullptr);
}
