/*
 * Shows the message text with a cancel and a send button, and sends every outcome through finish
 * to the delegate. It does not dismiss itself, which is left to the delegate. While it is on
 * screen it borrows the application's shared status bar style.
 */
#include "platform/uikit/MFMessageComposeViewController.h"

#include "platform/uikit/UIColor.h"

void MFMessageComposeViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(UIColor::whiteColor());
    auto bounds = root->bounds();
    bodyView = std::make_shared<UITextView>(CGRect{15, 80, bounds.size.width - 30, 200});
    // The body is read once, here; changing it after the view has loaded does not alter the text
    // shown.
    bodyView->setText(body);
    root->addSubview(bodyView);
    std::weak_ptr<MFMessageComposeViewController> weak =
        std::static_pointer_cast<MFMessageComposeViewController>(shared_from_this());
    auto button = [&](const std::string& title, double x, MessageComposeResult result) {
        auto made = UIButton::buttonWithType(UIButtonType::System);
        made->setTitle(title, UIControlStateNormal);
        made->setFrame({x, 30, 70, 44});
        made->addTarget(
            weak,
            [weak, result](UIControl&) {
                if (auto self = weak.lock()) {
                    self->finish(result);
                }
            },
            UIControlEventTouchUpInside);
        root->addSubview(made);
        return made;
    };
    cancelButton = button("取消", 10, MessageComposeResult::Cancelled);
    sendButton = button("发送", bounds.size.width - 80, MessageComposeResult::Sent);
}

void MFMessageComposeViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto& application = UIApplication::sharedApplication();
    // Saved only when nothing is held, so a second appearance without a disappearance between
    // cannot replace the earlier style with the composer's own.
    if (!styleBefore_) {
        styleBefore_ = application.statusBarStyle;
    }
    application.statusBarStyle = UIStatusBarStyle::Default;
}

void MFMessageComposeViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (styleBefore_) {
        UIApplication::sharedApplication().statusBarStyle = *styleBefore_;
        // Clearing it lets the next appearance save the style afresh.
        styleBefore_.reset();
    }
}

// The buttons pass Cancelled or Sent; Failed comes only from a direct call.
bool MFMessageComposeViewController::finish(MessageComposeResult result) {
    auto listener = messageComposeDelegate.lock();
    if (!presentingViewController() || !listener) {
        return false;
    }
    listener->messageComposeViewControllerDidFinishWithResult(*this, result);
    return true;
}
