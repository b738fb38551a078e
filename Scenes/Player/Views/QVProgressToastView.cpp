/*
 * Builds a toast of fixed size and redraws it for each fraction passed to setProgress. The picture
 * and the time text are subviews that refresh updates at once, while the dimmed backdrop and the
 * progress line are painted by drawRect from the stored fraction. Both times belong to the toast
 * and are read again on every refresh, so they have to be in place before setup runs.
 */
#include "Scenes/Player/Views/QVProgressToastView.h"

#include "App/View/UIImage+QV.h"
#include "Scenes/Player/Views/QVVideoSlideProgressBar.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<QVProgressToastView> QVProgressToastView::initWithDuration(float duration, float startTime) {
    auto toast = std::make_shared<QVProgressToastView>();
    toast->duration = duration;
    toast->startTime = startTime;
    toast->progress_ = duration != 0 ? startTime / duration : 0;
    // Runs after both times are stored, because setup ends in a refresh that reads them.
    toast->setup();
    return toast;
}

void QVProgressToastView::setup() {
    setBounds(CGRectMake(0, 0, 150, 66));
    layer()->cornerRadius = 5;
    setClipsToBounds(true);
    ffrfImageView = std::make_shared<UIImageView>(imageWithName(kForwardImage));
    ffrfImageView->setCenter(CGPointMake(75, 21));
    addSubview(ffrfImageView);
    // With a height of 66 the label is 18 high and spans 42 to 60, ending where drawRect starts
    // the progress line.
    progressLabel = std::make_shared<UILabel>(CGRectMake(0, 42, 150, bounds().size.height - 48));
    progressLabel->setTextColor(UIColor::whiteColor());
    progressLabel->textAlignment = NSTextAlignment::Center;
    addSubview(progressLabel);
    setProgress(0.5f);
}

void QVProgressToastView::setProgress(float progress) {
    refresh(progress);
    // refresh only marks the view for drawing, so the drawRect that follows reads the fraction
    // stored here.
    progress_ = progress;
}

void QVProgressToastView::refresh(float progress) {
    double chosen = static_cast<double>(duration) * progress;
    // Equality counts as forward: with a duration of 200 and a start of 50, a fraction of 0.25
    // gives 50 and the forward picture, 0.2 gives 40 and the backward one.
    ffrfImageView->setImage(imageWithName(startTime <= chosen ? kForwardImage : kBackwardImage));
    std::string played = QVVideoSlideProgressBar::timeText(chosen);
    std::string total = " / " + QVVideoSlideProgressBar::timeText(duration);
    NSAttributedString text(played + total);
    auto font = UIFont::systemFontOfSize(12);
    // The times are ASCII, so bytes and UTF-16 units agree.
    text.addAttributes({.font = font, .foregroundColor = UIColor::colorWithHexString("#C5242B")},
                       NSMakeRange(0, played.size()));
    text.addAttributes({.font = font, .foregroundColor = UIColor::colorWithHexString("#ffffff")},
                       NSMakeRange(played.size(), total.size()));
    progressLabel->setAttributedText(text);
    setNeedsDisplay();
}

void QVProgressToastView::drawRect(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        return;
    }
    context->setFillColor(UIColor(0, 0, 0, 0.7));
    context->fillRect(rect);
    double width = bounds().size.width;
    double height = bounds().size.height;
    context->setFillColor(UIColor(1, 1, 1, 0.2));
    context->fillRect(CGRectMake(5, height - 6, width - 10, 2));
    context->setFillColor(*UIColor::colorWithHexString("#C5242B"));
    // The full line is 140 wide, so a fraction of 0.5 paints 70 points over the pale line.
    context->fillRect(CGRectMake(5, height - 6, (width - 10) * progress_, 2));
}
