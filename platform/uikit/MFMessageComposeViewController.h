#pragma once
// The system's text-message composer. Headless there is no messaging app: the person (or a script) sends,
// cancels, or the sending fails (`finish`), and the delegate hears the result as it would on the phone. Its
// buttons read "取消" and "发送", as the phone's composer does in the language of this app's users.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MFMessageComposeViewController;

class MFMessageComposeViewControllerDelegate {
  public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& controller,
                                                                 MessageComposeResult result) = 0;
};

class MFMessageComposeViewController : public UIViewController {
  public:
    std::string className() const override { return "MFMessageComposeViewController"; }

    std::string body;
    std::weak_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate;
    std::shared_ptr<UITextView> bodyView;
    std::shared_ptr<UIButton> sendButton;
    std::shared_ptr<UIButton> cancelButton;

    void viewDidLoad() override;
    // Its light bar takes dark status bar text while it is shown, whatever the screen under it asked for,
    // and gives that screen's back when it goes.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The composer's outcome; false when it is not on screen or has no delegate.
    bool finish(MessageComposeResult result);

  private:
    std::optional<UIStatusBarStyle> styleBefore_;
};
