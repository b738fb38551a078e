/*
 * Covers a given frame with a clear view that has a dark 30-point text strip along its bottom
 * edge, and takes itself off the screen when a touch on it ends. The strip's text is rebuilt from
 * the name whenever setTotalString is called.
 */
#include "Scenes/Comment/QVPromptReplyView.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

std::shared_ptr<QVPromptReplyView> QVPromptReplyView::create(const CGRect& frame, const std::string& name) {
    auto hint = std::make_shared<QVPromptReplyView>();
    hint->setFrame(frame);
    hint->tag = kTag;
    hint->setBackgroundColor(UIColor::clearColor());
    hint->totalLabel = std::make_shared<UILabel>();
    hint->totalLabel->setFont(UIFont::systemFontOfSize(15));
    hint->totalLabel->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    hint->totalLabel->setTextColor(UIColor::whiteColor());
    hint->totalLabel->textAlignment = NSTextAlignment::Center;
    // In a frame 480 pt high the strip starts at y 450.
    hint->totalLabel->setFrame({{0, frame.size.height - 30}, {frame.size.width, 30}});
    hint->addSubview(hint->totalLabel);
    // Comes after totalLabel is made, because the setter writes into it.
    hint->setTotalString(name);
    return hint;
}

void QVPromptReplyView::setTotalString(const std::string& name) {
    totalString_ = name;
    totalLabel->setText("按住对 @" + name + " 进行语音回复");
}

void QVPromptReplyView::touchesEnded(const UITouchSet& touches) {
    UIView::touchesEnded(touches);
    // Kept last: the removal may drop the last reference to the view, so no member is used after
    // it.
    removeFromSuperview();
}
