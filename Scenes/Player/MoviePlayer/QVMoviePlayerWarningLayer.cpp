/*
 * Fills the root with black and groups message and button in a fixed-size panel, so that following
 * a new frame means moving one view. The panel sits at the top left until the first updateFrame.
 */
#include "Scenes/Player/MoviePlayer/QVMoviePlayerWarningLayer.h"

#include "App/View/CALayer+QV.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

void QVMoviePlayerWarningLayer::setup() {
    layerView->setBackgroundColor(UIColor::blackColor());
    panelView = std::make_shared<UIView>(CGRectMake(0, 0, 310, 166));
    panelView->setBackgroundColor(UIColor::clearColor());

    messageLabel = std::make_shared<UILabel>(CGRectMake(25, 38, 260, 66));
    messageLabel->setFont(UIFont::systemFontOfSize(15));
    messageLabel->setTextColor(UIColor::whiteColor());
    messageLabel->setNumberOfLines(2);
    messageLabel->textAlignment = NSTextAlignment::Center;
    panelView->addSubview(messageLabel);

    auto red = UIColor::colorWithHexString("#ff1e27");
    playButton = UIButton::buttonWithType(UIButtonType::Custom);
    // Centred by its numbers: 80 + 150 + 80 makes the panel's 310, as 25 + 260 + 25 does for the
    // message.
    playButton->setFrame(CGRectMake(80, 103, 150, 36));
    playButton->setTitle("播  放", UIControlStateNormal);
    playButton->setTitleColor(red, UIControlStateNormal);
    playButton->layer()->cornerRadius = 5;
    playButton->layer()->borderWidth = 1;
    setBorderUIColor(*playButton->layer(), red);
    panelView->addSubview(playButton);

    addSubview(panelView);
}

void QVMoviePlayerWarningLayer::updateFrame(const CGRect& frame) {
    layerView->setFrame(frame);
    // The centre is taken from the bounds because the panel lives in the root's own coordinates: a
    // 320 by 180 frame at y = 20 needs (160, 90), not (160, 110).
    CGRect bounds = layerView->bounds();
    panelView->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
}
