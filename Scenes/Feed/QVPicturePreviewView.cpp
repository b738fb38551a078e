/*
 * Lays out a single enlarged picture and passes touches on to the owner as a request to close.
 * create makes the view and then calls setupUI, which needs a view already held by a shared_ptr;
 * the view does not remove itself.
 */
#include "Scenes/Feed/QVPicturePreviewView.h"

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"

QVPicturePreviewView::QVPicturePreviewView(CGRect frame)
    : UIView(frame), imageView(std::make_shared<UIImageView>()) {}

std::shared_ptr<QVPicturePreviewView> QVPicturePreviewView::create(CGRect frame) {
    auto view = std::make_shared<QVPicturePreviewView>(frame);
    view->setBackgroundColor(UIColor::blackColor());
    view->setClipsToBounds(true);
    view->setupUI();
    return view;
}

void QVPicturePreviewView::setupUI() {
    auto self = shared_from_this();
    addSubview(imageView);
    // Otherwise the picture's frame would be turned into constraints that clash with those below.
    imageView->translatesAutoresizingMaskIntoConstraints = false;
    // The height follows the picture's own width: in a view of 375 by 667 the picture is 375
    // square and spans y 146 to 521.
    addConstraints({
        NSLayoutConstraint::constraintWithItem(imageView, NSLayoutAttribute::CenterX, NSLayoutRelation::Equal,
                                               self, NSLayoutAttribute::CenterX, 1, 0),
        NSLayoutConstraint::constraintWithItem(imageView, NSLayoutAttribute::CenterY, NSLayoutRelation::Equal,
                                               self, NSLayoutAttribute::CenterY, 1, 0),
        NSLayoutConstraint::constraintWithItem(imageView, NSLayoutAttribute::Width, NSLayoutRelation::Equal,
                                               self, NSLayoutAttribute::Width, 1, 0),
        NSLayoutConstraint::constraintWithItem(imageView, NSLayoutAttribute::Height, NSLayoutRelation::Equal,
                                               imageView, NSLayoutAttribute::Width, 1, 0),
    });
}

void QVPicturePreviewView::touchesBegan(const UITouchSet& touches) {
    UIView::touchesBegan(touches);
    // If the owner is gone, the touch has no further effect.
    if (auto owner = delegate.lock()) {
        owner->closePicturePreviewView();
    }
}
