/*
 * Builds a survey tile in layers and keeps its check mark in step with the button on top. A tap
 * handler changes the button's selected state, and an observer of that state shows or hides the
 * mark. The owner can also set the state directly when it fills the tile.
 */
#include "Scenes/Splash/View/QVInterestView.h"

#include "App/View/UIImage+QV.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/layout/MASConstraint.h"

// The subviews are built after make_shared returns, because setupUI() calls shared_from_this(),
// which has no owner to find during construction.
std::shared_ptr<QVInterestView> QVInterestView::create(CGRect frame) {
    auto view = std::make_shared<QVInterestView>(frame);
    view->setupUI();
    return view;
}

QVInterestView::QVInterestView(CGRect frame)
    : UIView(frame),
      posterImageView(std::make_shared<UIImageView>()),
      titleLabel(std::make_shared<UILabel>()),
      selectedImageView(std::make_shared<UIImageView>()),
      selectedButton(UIButton::buttonWithType(UIButtonType::Custom)) {}

QVInterestView::~QVInterestView() {
    selectedButton->removeObserver(selectedToken_);
}

void QVInterestView::setupUI() {
    // The observation is ended by the destructor, so the handler never outlives the tile.
    selectedToken_ = selectedButton->addObserver(
        {}, "selected", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionOld,
        [this](const KeyValueChange& change) {
            // The handler reads the button's present state instead of the change's values, so the
            // mark matches the button when it runs.
            if (change.keyPath == "selected") {
                selectedImageView->setHidden(!selectedButton->isSelected());
            }
        });
    auto self = shared_from_this();

    posterImageView->setBackgroundColor(UIColor::colorWithHexString("#cccccc"));
    addSubview(posterImageView);
    mas_makeConstraints(posterImageView, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });

    titleLabel->setBackgroundColor(UIColor::blackColor()->colorWithAlphaComponent(0.7));
    titleLabel->setTextColor(UIColor::colorWithHexString("#ffffff"));
    titleLabel->setFont(UIFont::systemFontOfSize(15));
    titleLabel->setText("标签");
    titleLabel->textAlignment = NSTextAlignment::Center;
    addSubview(titleLabel);
    mas_makeConstraints(titleLabel, [&](MASConstraintMaker& make) {
        make.left().equalTo(mas_left(self));
        make.width().equalTo(mas_width(self)).priority(800);
        make.height().equalTo(30.0);
        make.bottom().equalTo(mas_bottom(self));
    });

    selectedImageView->setImage(imageWithName(kCheckImageName));
    selectedImageView->setHidden(true);
    addSubview(selectedImageView);
    mas_makeConstraints(selectedImageView, [&](MASConstraintMaker& make) {
        make.top().equalTo(mas_top(self)).offset(5);
        make.right().equalTo(mas_right(self)).offset(-5);
        make.width().equalTo(32.0);
        make.height().equalTo(32.0);
    });

    // The button is added last and so lies above the picture, caption and mark, which lets it take
    // touches over the whole tile.
    addSubview(selectedButton);
    mas_makeConstraints(selectedButton, [&](MASConstraintMaker& make) { make.edges().equalTo(self); });
}

// Sets flag, mark and button together. A tap changes the button and, through the observer, the
// mark, but not the flag, so isSelected() returns the value last set here.
void QVInterestView::setIsSelected(bool selected) {
    isSelected_ = selected;
    selectedImageView->setHidden(!selected);
    selectedButton->setSelected(selected);
}
