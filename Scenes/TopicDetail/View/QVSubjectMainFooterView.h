#pragma once
// The "no more content" strip at the end of a list: a grey band with a centred line of text, its label the
// band's size.

#include "platform/uikit/UILabel.h"

class QVSubjectMainFooterView : public UIView {
  public:
    // The band only, as loaded from an archive: nothing is built. Code makes footers with create.
    explicit QVSubjectMainFooterView(CGRect frame = CGRectZero) : UIView(frame) {}
    // The band with its label.
    static std::shared_ptr<QVSubjectMainFooterView> create(CGRect frame);
    std::string className() const override { return "QVSubjectMainFooterView"; }

    UILabelPtr titleLabel;

    void layoutSubviews() override;
};
