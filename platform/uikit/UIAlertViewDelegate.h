#pragma once
// What an alert view tells its delegate: which button the user pressed, or that the system took the alert
// away without a button (by default treated as pressing the cancel button, as on the phone).

class UIAlertView;

class UIAlertViewDelegate {
  public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) {
        (void)alertView;
        (void)buttonIndex;
    }
    virtual void alertViewCancel(UIAlertView& alertView);
};
