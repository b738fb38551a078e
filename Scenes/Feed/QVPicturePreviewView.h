#pragma once
// One picture shown enlarged on black: a square as wide as the view, centred in it. Any touch on the view
// asks the owner to close it.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"

class QVPicturePreviewViewDelegate {
  public:
    virtual ~QVPicturePreviewViewDelegate() = default;
    virtual void closePicturePreviewView() = 0;
};

class QVPicturePreviewView : public UIView {
  public:
    // Sets the fields only; make views through create, which also lays the picture out.
    explicit QVPicturePreviewView(CGRect frame);
    static std::shared_ptr<QVPicturePreviewView> create(CGRect frame);
    std::string className() const override { return "QVPicturePreviewView"; }

    // The owner sets its picture.
    UIImageViewPtr imageView;
    std::weak_ptr<QVPicturePreviewViewDelegate> delegate;

    // Adds the picture, centred, as wide as the view and as high as it is wide.
    void setupUI();
    void touchesBegan(const UITouchSet& touches) override;
};
