#pragma once
// The hint laid over the play page when a comment is answered in voice mode ("按住对 @name 进行语音回复");
// it goes away as soon as a touch on it ends, or when a comment is sent (found by its tag).

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class QVPromptReplyView : public UIView {
  public:
    static constexpr long kTag = 45961;

    static std::shared_ptr<QVPromptReplyView> create(const CGRect& frame, const std::string& name);
    std::string className() const override { return "QVPromptReplyView"; }

    std::shared_ptr<UILabel> totalLabel;

    const std::string& totalString() const { return totalString_; }
    // The name of the user being answered, which the prompt names.
    void setTotalString(const std::string& name);
    void hiddenTotalView() { removeFromSuperview(); }

    void touchesEnded(const UITouchSet& touches) override;

  private:
    std::string totalString_;
};
