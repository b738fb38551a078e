#pragma once
// The second page of the phone login: asks the user service to send an SMS code to the number as soon as
// it loads, counts 60 s down before a new code may be asked for, and logs in with the number and the code
// typed. A refused code shows the service's message in a banner. The countdown follows the wall clock, so
// time spent in the background counts.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

class QVLoginRequest;
class QVSmsCodeRequest;
class Timer;
class UIButton;
class UILabel;

class QVCodeLoginViewController : public UIViewController, public UITextFieldDelegate {
  public:
    static constexpr int kCountdownSeconds = 60;

    QVCodeLoginViewController();
    ~QVCodeLoginViewController() override;
    std::string className() const override { return "QVCodeLoginViewController"; }

    std::string phoneNumber;
    std::function<void()> loginSuccessfulHandler;
    std::shared_ptr<UITextField> smsCodeTextField = std::make_shared<UITextField>();
    std::shared_ptr<UIButton> loginButton;
    std::shared_ptr<UIButton> repeatButton;
    std::shared_ptr<Timer> timer;
    std::shared_ptr<QVSmsCodeRequest> smsCodeRequest;
    std::shared_ptr<QVLoginRequest> loginRequest;
    bool countingBool = false;
    int remainingSeconds = kCountdownSeconds;
    std::shared_ptr<UILabel> firstLabel;
    std::shared_ptr<UILabel> smsCodeFailureLabel;
    // Seconds of wall-clock time; tests move it themselves.
    std::function<double()> wallClock;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void getSmsCodeAction();
    void againGetSmsCodeAction();
    // One countdown step: the seconds left by the wall clock since the countdown started.
    void setSettingButtonsEnabled();
    void loginAction();
    void leftAction();

    bool textFieldShouldChangeCharactersInRange(UITextField& field, NSRange range,
                                                const std::string& replacement) override;
    bool textFieldShouldClear(UITextField& field) override;

  private:
    void setupUI();
    void startCountdown();

    double countdownStart_ = 0;
    NotificationCenter::Token foregroundToken_{};
};
